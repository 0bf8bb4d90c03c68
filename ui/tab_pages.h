#pragma once
// Tab control pages: each tab item may carry a page window placed over the display area.
#include <windows.h>

#include <string>

namespace ui {

int AppendTab(HWND tab, const std::wstring& text);  // returns the new item's index
void AttachPage(HWND tab, int index, HWND page);
HWND TabPage(HWND tab, int index);
// Places every attached page over the tab control's display area, one pixel below its top.
void PlacePages(HWND tab);
// Places one page there, as PlacePages does: for a page attached after the others.
void PlacePage(HWND tab, HWND page);
// Moves the selection by step tabs, wrapping around, as a click on that tab would: the parent
// hears TCN_SELCHANGING (and may refuse) and then TCN_SELCHANGE.
void StepTab(HWND tab, int step);

}  // namespace ui
