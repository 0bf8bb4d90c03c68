/*
 * Samples a window's visibility on a background thread and records each change with its time since
 * the start. The change list is shared under a mutex, so the results can be read while sampling
 * goes on.
 */
#include "driver/visibility_watch.h"

#include <algorithm>

namespace driver {

VisibilityWatch::VisibilityWatch(HWND window) : window_(window), initiallyVisible_(IsWindowVisible(window) != FALSE) {
  QueryPerformanceFrequency(&frequency_);
  QueryPerformanceCounter(&start_);
  // Started last, because Run reads the clock fields set above.
  thread_ = std::thread([this] { Run(); });
}

VisibilityWatch::~VisibilityWatch() {
  stop_ = true;
  // The thread uses this object's members, so it must end before they are destroyed.
  thread_.join();
}

double VisibilityWatch::NowMs() const {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart - start_.QuadPart) / static_cast<double>(frequency_.QuadPart);
}

void VisibilityWatch::Run() {
  bool visible = initiallyVisible_;
  while (!stop_) {
    bool now = IsWindowVisible(window_) != FALSE;
    if (now != visible) {
      visible = now;
      std::lock_guard<std::mutex> lock(mutex_);
      changes_.push_back({now, NowMs()});
    }
    Sleep(1);
  }
}

std::vector<VisibilityChange> VisibilityWatch::Changes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return changes_;
}

double VisibilityWatch::LongestHiddenMs() const {
  std::vector<VisibilityChange> changes = Changes();
  // hiddenSince is -1 while the window is visible. Hidden at 40 ms and shown at 52 ms gives 12; a
  // window hidden from the start counts from 0.
  double longest = 0, hiddenSince = initiallyVisible_ ? -1 : 0;
  for (const VisibilityChange& change : changes) {
    if (!change.visible) {
      hiddenSince = change.atMs;
    } else if (hiddenSince >= 0) {
      longest = std::max(longest, change.atMs - hiddenSince);
      hiddenSince = -1;
    }
  }
  if (hiddenSince >= 0) longest = std::max(longest, NowMs() - hiddenSince);
  return longest;
}

}  // namespace driver
