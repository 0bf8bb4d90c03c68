#include "ui/download_watch.h"

namespace ui {

using Clock = std::chrono::steady_clock;

DownloadWatch::DownloadWatch(DWORD limitMs) : limit_(limitMs), last_(Clock::now()) {}

void DownloadWatch::Advance() {
  std::lock_guard<std::mutex> hold(clock_);
  last_ = Clock::now();
}

bool DownloadWatch::Ended() const {
  std::lock_guard<std::mutex> hold(events_);
  return ended_;
}

bool DownloadWatch::End() {
  {
    std::lock_guard<std::mutex> hold(events_);
    if (ended_) return false;
    ended_ = true;
    std::lock_guard<std::mutex> clock(clock_);
    done_ = true;
  }
  changed_.notify_all();
  return true;
}

bool DownloadWatch::Track(HINTERNET request) {
  std::lock_guard<std::mutex> hold(request_);
  if (cancelled_) return false;
  tracked_ = request;
  return true;
}

bool DownloadWatch::Untrack() {
  std::lock_guard<std::mutex> hold(request_);
  const bool owned = tracked_ != nullptr;
  tracked_ = nullptr;
  return owned;
}

bool DownloadWatch::WaitForStall() {
  std::unique_lock<std::mutex> clock(clock_);
  for (;;) {
    if (done_) return false;
    const Clock::time_point deadline = last_ + limit_;
    if (Clock::now() < deadline) {
      changed_.wait_until(clock, deadline);
      continue;
    }
    clock.unlock();
    if (TakeOverIfStalled()) break;
    clock.lock();
  }
  std::lock_guard<std::mutex> hold(request_);
  cancelled_ = true;
  if (tracked_) ::InternetCloseHandle(tracked_);
  tracked_ = nullptr;
  return true;
}

// A handler that is running holds events_, and its return counts as progress: the clock is read
// again once it has returned.
bool DownloadWatch::TakeOverIfStalled() {
  std::lock_guard<std::mutex> hold(events_);
  std::lock_guard<std::mutex> clock(clock_);
  if (ended_ || Clock::now() < last_ + limit_) return false;
  ended_ = true;
  done_ = true;
  return true;
}

TrackedRequest::TrackedRequest(DownloadWatch& watch, HINTERNET request)
    : watch_(watch), request_(request), tracked_(request && watch.Track(request)) {}

TrackedRequest::~TrackedRequest() {
  if (tracked_ && !watch_.Untrack()) request_.release();
}

}  // namespace ui
