/*
 * Finds a process's dialog windows, reads their child controls and answers them. WaitForMessageBox
 * polls MessageBoxes for a shown one; its handle then goes to the reading and answering functions.
 * AnswerMessageBox picks a button by id, while ClickMessageBoxButton looks the text up through
 * ReadMessageBox first.
 */
#include "driver/message_boxes.h"

#include "driver/mouse.h"
#include "driver/windows_query.h"

namespace driver {

namespace {
const std::wstring kDialogClass = L"#32770";
}

std::vector<HWND> MessageBoxes(DWORD processId) { return TopWindows(processId, kDialogClass); }

HWND WaitForMessageBox(DWORD processId, DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        // The return stores the handle for the caller and yields true in one expression.
        for (HWND box : MessageBoxes(processId))
          if (IsShown(box)) return (found = box) != nullptr;
        return false;
      },
      timeoutMs);
  return found;
}

MessageBoxContent ReadMessageBox(HWND box) {
  MessageBoxContent content;
  content.caption = WindowText(box);
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    std::wstring kind = ClassName(child);
    // A Static without text, such as one that shows an icon, is passed over.
    if (content.text.empty() && kind == L"Static") content.text = WindowText(child);
    if (kind == L"Button" && IsShown(child)) content.buttons.push_back({ControlId(child), WindowText(child)});
  }
  return content;
}

bool AnswerMessageBox(HWND box, int buttonId) {
  HWND button = GetDlgItem(box, buttonId);
  if (!button || !IsShown(button)) return false;
  return PostMessageW(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

bool ClickMessageBoxButton(HWND box, const std::wstring& buttonText) {
  // The text must match exactly, and the first match wins.
  for (const MessageBoxButton& button : ReadMessageBox(box).buttons)
    if (button.text == buttonText) return ClickButton(GetDlgItem(box, button.id));
  return false;
}

}  // namespace driver
