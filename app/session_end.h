#pragma once
// A logoff or shutdown while an install or a recovery writes into a Plugins folder: refused with a
// reason the system shows, until the writing ends; when the session ends anyway, the writing is let
// finish (or undo itself) before the window answers.
#include <windows.h>

// Handles WM_QUERYENDSESSION, WM_ENDSESSION and its own timer for the main window; false for any
// other message.
bool OnSessionMessage(HWND window, UINT msg, WPARAM wp, LRESULT& result);
