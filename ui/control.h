#pragma once
// Windowed controls created by class keyword, each with an optional subclass procedure that sees
// its messages before the control's class does.
#include <windows.h>

#include <string>

namespace ui {

struct Form;

// Returns true when it handled the message fully (the class procedure then does not see it).
using ControlProc = bool (*)(HWND control, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

struct ControlSpec {
  std::wstring keyword;  // "BUTTON", "LISTBOX", "PROGRESSBAR", "TABCONTROL", "STATUSBAR" or a class name
  int id = 0;
  std::wstring caption;
  int x = 0, y = 0, width = 0, height = 0;  // 1/96 inch
  DWORD style = 0, exStyle = 0;
  ControlProc proc = nullptr;
};

// Creates the control as a child of the form (or of another window given as parent) with the
// form's font (a progress bar gets none and starts at 0 of 0..100). nullptr on failure.
HWND AddControl(Form& form, const ControlSpec& design, HWND parent = nullptr);

// Repaints at once; a control that loses the focus by it hands it to the next Tab stop.
void EnableControl(HWND control, bool enabled);
void SetControlFont(HWND control, const std::wstring& description);
// Gives a BS_ICON button the icon of the named resource, centred, sized to fit the button.
void SetButtonIcon(HWND button, const wchar_t* resourceName);

}  // namespace ui
