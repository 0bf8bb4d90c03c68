#include "ui/ui_thread.h"

namespace ui {

bool RunOnUiThread(HWND formWindow, const std::function<void()>& fn) {
  if (GetWindowThreadProcessId(formWindow, nullptr) == GetCurrentThreadId()) {
    fn();
    return true;
  }
  // A sent message: the worker waits until the form's thread has run fn. The form answers 1.
  return SendMessageW(formWindow, kMsgRunOnUiThread, 0, reinterpret_cast<LPARAM>(&fn)) == 1;
}

}  // namespace ui
