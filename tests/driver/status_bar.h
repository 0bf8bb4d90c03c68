#pragma once
// A status bar of the program, read and clicked from outside.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace driver {

// Right edges of the panels (SB_GETPARTS); -1 stands for "to the bar's right edge".
std::vector<int> StatusPanelEdges(HWND status);
int StatusPanelCount(HWND status);
std::wstring StatusPanelText(HWND status, int index);
// The panel's drawing bits (SBT_POPOUT, SBT_NOBORDERS, ...).
UINT StatusPanelStyle(HWND status, int index);
std::optional<RECT> StatusPanelRect(HWND status, int index);  // client coordinates
// Clicks the middle of the panel: the bar tells its parent NM_CLICK (NM_RCLICK) with the panel.
bool ClickStatusPanel(HWND status, int index);
bool RightClickStatusPanel(HWND status, int index);

}  // namespace driver
