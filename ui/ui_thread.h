#pragma once
// Lets a worker have work done on the user-interface thread and wait for it.
#include <windows.h>

#include <functional>

namespace ui {

// A bare notification: the call itself waits in a process-local queue, so the message carries
// nothing that another process could forge.
constexpr UINT kMsgRunOnUiThread = WM_APP + 0x121;

// Runs fn on the thread of the given form window and returns when it is done (at once, on the
// calling thread, when that is the window's thread). False when the window is gone.
bool RunOnUiThread(HWND formWindow, const std::function<void()>& fn);

// The form's answer to kMsgRunOnUiThread: runs the calls queued for that window. A message that
// was posted, or finds nothing queued, does nothing.
void RunQueuedUiCalls(HWND formWindow);

}  // namespace ui
