#pragma once
// The program's message boxes, owned by a page, captioned with the application title.
#include <windows.h>

#include <string>

namespace ui {

// Caption defaults to the application title. While another box of the program is open on the
// owner's window, the new box is owned by that box.
int ShowMessage(HWND owner, const std::wstring& text, UINT flags = MB_OK, const std::wstring& caption = {});

}  // namespace ui
