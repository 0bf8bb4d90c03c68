#pragma once
// A logoff or shutdown while an install, a recovery or an uninstall writes into a Plugins folder:
// refused with a reason the system shows, the uninstall's own while it runs, until the writing
// ends; when the session ends anyway, the writing is let finish (or undo itself) before the window
// answers.
#include <windows.h>

// Handles WM_QUERYENDSESSION, WM_ENDSESSION and its own timer for the main window; false for any
// other message.
bool OnSessionMessage(HWND window, UINT msg, WPARAM wp, LRESULT& result);

// Where the refusal's reason goes instead of the system (ShutdownBlockReasonCreate, and
// ShutdownBlockReasonDestroy for a null reason): Wine keeps no reason to read back, so a test
// reads it here.
using BlockReasonSeam = void (*)(HWND window, const wchar_t* reason);
extern BlockReasonSeam blockReasonSeam;
