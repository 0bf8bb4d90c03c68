#pragma once
// The window-operations page Form4, the content of the main window's tab "窗口管理".
#include <windows.h>

// Creates the page, hidden, as a child of parent (the main window's tab control), and posts its
// deferred load step, which fills the list. nullptr when the window cannot be made.
HWND CreateWindowPage(HWND parent);
