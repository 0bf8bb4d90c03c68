#pragma once
// Lets a worker have work done on the user-interface thread and wait for it.
#include <windows.h>

#include <functional>

namespace ui {

constexpr UINT kMsgRunOnUiThread = WM_APP + 0x121;

// Runs fn on the thread of the given form window and returns when it is done (at once, on the
// calling thread, when that is the window's thread). False when the window is gone.
bool RunOnUiThread(HWND formWindow, const std::function<void()>& fn);

}  // namespace ui
