#pragma once
// Keys as a person presses them: through the system's input queue (SendInput) to the window that
// has the keyboard focus, after bringing the window's top-level window to the front.
#include <windows.h>

#include <initializer_list>

#include "driver/process.h"

namespace driver {

// Presses the keys in order and releases them in reverse (a chord such as Ctrl+Shift+Tab), once
// window's top-level window is the foreground window and active, and, when window is a control,
// the control has the keyboard focus, all read back. False when that did not come about or the
// input was refused. Returns at once; the program handles the keys in its own time.
bool PressKeys(HWND window, std::initializer_list<WORD> keys);
// Presses and releases each key in turn (Space, then Tab), in one go once window's top-level window
// is the foreground window: a box that the first key brings cannot take the front from the rest.
bool TypeKeys(HWND window, std::initializer_list<WORD> keys);
// The window that has the keyboard focus on the window's thread, null when none.
HWND FocusedWindow(HWND window);
// Presses Tab until control has the focus, as a keyboard user reaches it; false when it never got
// it within one round of every control.
bool TabTo(HWND control, DWORD timeoutMs = kDefaultTimeoutMs);

}  // namespace driver
