#pragma once
// The download control's limit on time without progress, and the one ending of a download: the
// worker and the watch share it, and whichever ends the download raises its last events.
#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "ui/handles.h"

namespace ui {

class DownloadWatch {
 public:
  explicit DownloadWatch(DWORD limitMs);
  DownloadWatch(const DownloadWatch&) = delete;
  DownloadWatch& operator=(const DownloadWatch&) = delete;

  // Runs a handler unless the download has ended; none runs once it has. False when it did not
  // run. The time a handler takes is not the server's: its return counts as progress, except for
  // WinINet's status notifications, which come also while nothing else does.
  template <typename Handler>
  bool Raise(Handler handler, bool progress = true) {
    std::lock_guard<std::mutex> hold(events_);
    if (ended_) return false;
    handler();
    if (progress) Advance();
    return true;
  }
  // The body came on: the clock starts again.
  void Advance();
  bool Ended() const;
  // True once, for the worker when it ends the download before the watch does.
  bool End();

  // The request whose blocking call a stall cancels. Track is false when the watch has already
  // ended the download; Untrack is false when the watch closed the request, which its owner then
  // must not close again.
  bool Track(HINTERNET request);
  bool Untrack();

  // Waits until the worker ends the download or the limit passes without progress. In that case
  // the download is ended and the tracked request closed (on Windows that cancels its blocking
  // call; Wine's call goes on until the server ends it, and its worker then raises nothing), and
  // the answer is true: the caller raises the last events.
  bool WaitForStall();

 private:
  bool TakeOverIfStalled();

  const std::chrono::milliseconds limit_;
  mutable std::mutex events_;  // over ended_, held while a handler runs; taken before clock_
  bool ended_ = false;
  std::mutex clock_;  // over last_ and done_
  std::condition_variable changed_;
  std::chrono::steady_clock::time_point last_;
  bool done_ = false;
  std::mutex request_;  // over tracked_ and cancelled_
  HINTERNET tracked_ = nullptr;
  bool cancelled_ = false;
};

// A request handle tracked by a watch for as long as it is owned: closed when it goes, unless the
// watch closed it first.
class TrackedRequest {
 public:
  TrackedRequest(DownloadWatch& watch, HINTERNET request);
  TrackedRequest(const TrackedRequest&) = delete;
  TrackedRequest& operator=(const TrackedRequest&) = delete;
  ~TrackedRequest();
  HINTERNET get() const { return request_.get(); }
  // False when no request could be made or the watch has already ended the download.
  explicit operator bool() const { return request_ && tracked_; }

 private:
  DownloadWatch& watch_;
  UniqueInternet request_;
  bool tracked_;
};

}  // namespace ui
