#pragma once
// A window by its handle, not owned: the base of the kit's thin control wrappers (ListBox,
// StatusBar, TabControl, ProgressBar), as 7-Zip's CWindow is of its controls.
#include <windows.h>

namespace ui {

class WindowRef {
 public:
  explicit WindowRef(HWND hwnd = nullptr) : hwnd_(hwnd) {}
  HWND hwnd() const { return hwnd_; }

 protected:
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) const { return SendMessageW(hwnd_, msg, wp, lp); }

 private:
  HWND hwnd_;
};

}  // namespace ui
