#pragma once
// A position that a worker hands to a window's thread without waiting for it, such as a progress
// bar's: the worker goes on at once, and the window takes the latest position when it gets to it.
#include <windows.h>

#include <atomic>
#include <optional>

namespace ui {

// A bare notification: the position waits in the process, so the message carries nothing that
// another process could forge.
constexpr UINT kMsgPositionHanded = WM_APP + 0x122;

class HandedPosition {
 public:
  // On the worker: keeps position in place of any not yet taken, and posts kMsgPositionHanded to
  // window unless one is already on its way.
  void Hand(HWND window, int position);
  // On the window's thread, at kMsgPositionHanded: the position handed last, once; nothing when
  // it has been taken (a message that nobody's Hand posted).
  std::optional<int> Take();

 private:
  static constexpr int kNone = -1;  // positions are never negative
  std::atomic<int> pending_{kNone};
};

}  // namespace ui
