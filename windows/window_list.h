#pragma once
// The page's list of the visible top-level windows of running SketchUp processes: each item is a
// window's title, its item data the window's handle.
#include <windows.h>

// Rebuilds List1 from the running SketchUp processes, selects item 0 and sets Frame1's caption.
void RefreshWindowList();
// The desktop enumeration's step: lists the window when it is visible and belongs to one of the
// processes in ids (a DWORD array, the count in slot 0, the process ids after it). Always TRUE.
BOOL CALLBACK AddSketchUpWindow(HWND window, LPARAM ids);
// Puts the selected item's title on List1's tooltip (none for an empty title).
void ShowSelectedTitleTip();
