#pragma once
// A progress bar by its handle: one message per method, no ownership.
#include <windows.h>
#include <commctrl.h>

namespace ui {

class ProgressBar {
 public:
  explicit ProgressBar(HWND hwnd = nullptr) : hwnd_(hwnd) {}
  HWND hwnd() const { return hwnd_; }

  void SetRange(int minimum, int maximum) const { SendMessageW(hwnd_, PBM_SETRANGE32, minimum, maximum); }
  void SetPos(int position) const { SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position), 0); }
  void Show(bool shown) const { ShowWindow(hwnd_, shown ? SW_SHOW : SW_HIDE); }

 private:
  HWND hwnd_;
};

}  // namespace ui
