#pragma once
// Stand-in SketchUp processes for the window tests, started from the copies the build makes.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/handles.h"

namespace wintest {

// Messages the stand-in's windows take from a test.
constexpr UINT kStandInHang = WM_APP + 1;
constexpr UINT kStandInShow = WM_APP + 2;

// A fresh path in the temporary folder (nothing is created there).
std::wstring TempPath(const std::wstring& stem);

// One stand-in process, killed when this goes. windowOptions are the stand-in's own options
// ("--window --title A --window --hidden"); the constructor waits until every window exists.
class StandIn {
 public:
  StandIn(const std::wstring& exeName, const std::wstring& windowOptions);
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;
  ~StandIn();

  bool Started() const { return !windows_.empty(); }
  DWORD Id() const { return id_; }
  HWND Window(size_t index) const { return index < windows_.size() ? windows_[index] : nullptr; }
  const std::vector<HWND>& Windows() const { return windows_; }
  void Kill();

 private:
  base::UniqueHandle process_;
  DWORD id_ = 0;
  std::vector<HWND> windows_;
};

// Ends the process when the test has not disarmed it within timeoutMs: a call that would block
// for good on that process then comes back, and the test can tell it failed.
class Watchdog {
 public:
  Watchdog(DWORD processId, DWORD timeoutMs);
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog();
  bool Fired() const { return fired_; }

 private:
  base::UniqueHandle disarm_;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

// The "x y" lines of a stand-in's position record.
std::vector<POINT> ReadPositions(const std::wstring& path);

// Polls until condition holds or timeoutMs passes, handling this thread's messages meanwhile.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = 15000) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(20);
  }
}

}  // namespace wintest
