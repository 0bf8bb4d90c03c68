#pragma once
// The window-operations page Form4, the content of the main window's tab "窗口管理".
#include <windows.h>

// Creates the page, hidden, as a child of parent (the main window's tab control), and posts its
// deferred load step, which fills the list. nullptr when the window cannot be made.
HWND CreateWindowPage(HWND parent);

// Rebuilds List1 from the running SketchUp processes, selects item 0 and sets Frame1's caption.
void RefreshWindowList();
// Puts the selected item's title on List1's tooltip (none for an empty title).
void ShowSelectedTitleTip();
