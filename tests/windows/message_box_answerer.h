#pragma once
// Message boxes block the thread that shows them, so a helper thread watches for them, notes
// what they say and answers them.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wintest {

struct SeenBox {
  HWND owner = nullptr;
  std::wstring caption;
  std::wstring text;                // the first non-empty Static child
  std::vector<int> visibleButtons;  // ids of the buttons the box shows
  DWORD answeredAt = 0;             // GetTickCount() when the answer was posted
};

// Answers every message box (#32770) of the process with answer (an IDOK-style command id) once
// the box has been up for delayMs, until it goes.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(DWORD processId, DWORD delayMs = 0, int answer = IDOK);
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;
  ~BoxAnswerer();

  std::vector<SeenBox> Seen();

 private:
  void Watch();

  DWORD processId_;
  DWORD delayMs_;
  int answer_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<SeenBox> seen_;
  std::thread thread_;
};

}  // namespace wintest
