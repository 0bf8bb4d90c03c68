#pragma once
// The program's message boxes: top-level dialog windows (#32770) of its process.
#include <windows.h>

#include <string>
#include <vector>

#include "driver/process.h"

namespace driver {

struct MessageBoxButton {
  int id = 0;  // IDOK, IDCANCEL, IDYES, ...
  std::wstring text;
};

struct MessageBoxContent {
  std::wstring caption;
  std::wstring text;  // the first non-empty Static child
  std::vector<MessageBoxButton> buttons;  // the visible ones, in Z-order
};

std::vector<HWND> MessageBoxes(DWORD processId);
// Polls for a visible message box of the process; null when none came within timeoutMs.
HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs = kDefaultTimeoutMs);
MessageBoxContent ReadMessageBox(HWND box);
// Answers as the button with that id would (WM_COMMAND, posted); false when the box has no such
// visible button.
bool AnswerMessageBox(HWND box, int buttonId);
// Clicks the visible button with that text.
bool ClickMessageBoxButton(HWND box, const std::wstring& buttonText);

}  // namespace driver
