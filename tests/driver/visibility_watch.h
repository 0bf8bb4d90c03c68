#pragma once
// Watches whether a window is visible, sampling about every millisecond on a thread of its own,
// so that a brief hide (a window stepping aside for 10 ms) is seen. Wine 8 raises no WinEvents
// for shows and hides, so sampling is the way to see them from outside.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace driver {

struct VisibilityChange {
  bool visible = false;
  double atMs = 0;  // since the watch began
};

class VisibilityWatch {
 public:
  explicit VisibilityWatch(HWND window);
  VisibilityWatch(const VisibilityWatch&) = delete;
  VisibilityWatch& operator=(const VisibilityWatch&) = delete;
  ~VisibilityWatch();

  // Changes seen so far, oldest first (the state at the start is not a change).
  std::vector<VisibilityChange> Changes() const;
  // The longest time the window was seen hidden, in milliseconds (up to now when it still is).
  double LongestHiddenMs() const;

 private:
  double NowMs() const;
  void Run();

  HWND window_;
  LARGE_INTEGER start_{}, frequency_{};
  bool initiallyVisible_;
  mutable std::mutex mutex_;
  std::vector<VisibilityChange> changes_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace driver
