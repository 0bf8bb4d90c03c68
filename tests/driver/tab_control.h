#pragma once
// A tab control of the program, read and clicked from outside.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/process.h"

namespace driver {

int TabCount(HWND tab);
std::wstring TabText(HWND tab, int index);
std::vector<std::wstring> TabTexts(HWND tab);
int TabSelection(HWND tab);  // -1 when none
std::optional<RECT> TabItemRect(HWND tab, int index);  // client coordinates
// Clicks the middle of the tab: the control asks its parent (TCN_SELCHANGING, TCN_SELCHANGE)
// as for a person's click.
bool ClickTab(HWND tab, int index);
// The one page of that window class on the tab control, once the program has finished building
// it (a message to it is answered only then); null when none came within timeoutMs. Pages other
// than the first are built after the main window's first paint.
HWND WaitForPage(HWND tab, const std::wstring& pageClass, DWORD timeoutMs = kDefaultTimeoutMs);

}  // namespace driver
