#pragma once
// A progress bar by its handle: one message per method, no ownership.
#include <windows.h>
#include <commctrl.h>

#include "ui/window_ref.h"

namespace ui {

class ProgressBar : public WindowRef {
 public:
  using WindowRef::WindowRef;

  void SetRange(int minimum, int maximum) const { Send(PBM_SETRANGE32, minimum, maximum); }
  void SetPos(int position) const { Send(PBM_SETPOS, static_cast<WPARAM>(position), 0); }
  void Show(bool shown) const { ShowWindow(hwnd(), shown ? SW_SHOW : SW_HIDE); }
};

}  // namespace ui
