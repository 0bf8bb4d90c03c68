#pragma once
// The maintenance page Form3: uninstall, the plug-in and SketchUp folders, the environment check
// and the vendor website, for the version picked in its list.
#include <windows.h>

// Creates the page as a child of the main window's tab control, posts its deferred load step and
// shows it; returns the page window, null when it could not be made.
HWND CreateMaintenancePage(HWND parent);
