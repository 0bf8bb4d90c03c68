#pragma once
// Clicks as a person makes them, so that controls raise their own notifications (LBN_SELCHANGE,
// TCN_SELCHANGE, NM_CLICK, BN_CLICKED) to the program.
#include <windows.h>

namespace driver {

inline POINT CenterOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A left click at a point of the window's client area, as posted mouse messages. The cursor is
// moved there first, so that the control's own hit tests and any mouse move agree with the click.
// Returns at once; the program handles the click in its own time.
bool ClickAt(HWND window, POINT client);
bool RightClickAt(HWND window, POINT client);
// A left click through the system's input queue (SendInput) once the window's top-level window is
// the foreground window, read back: the path a physical mouse takes. False when it did not come
// to the front.
bool InputClickAt(HWND window, POINT client);
// BM_CLICK, posted: a button whose handler opens a modal box must not hold the driver up.
bool ClickButton(HWND button);

}  // namespace driver
