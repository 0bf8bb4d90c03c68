#pragma once
// Message boxes block the thread that shows them, so a helper thread watches for a process's boxes,
// notes what they say and answers them, as the user would.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace driver {

struct SeenBox {
  HWND owner = nullptr;
  std::wstring caption;
  std::wstring text;                // the first non-empty Static child
  std::vector<int> visibleButtons;  // ids of the buttons the box shows
  DWORD answeredAt = 0;             // GetTickCount() when the answer was posted
};

// Answers every message box of the process once it has been up for delayMs: with the answers
// queued by AnswerNextWith first, then with answer (an IDOK-style command id).
class BoxAnswerer {
 public:
  explicit BoxAnswerer(DWORD processId, DWORD delayMs = 0, int answer = IDOK);
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;
  ~BoxAnswerer();

  void AnswerNextWith(int answer);
  std::vector<SeenBox> Seen();
  size_t Count();

 private:
  void Watch();

  DWORD processId_;
  DWORD delayMs_;
  int answer_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<int> queued_;
  std::vector<SeenBox> seen_;
  std::thread thread_;
};

}  // namespace driver
