#pragma once
// Push buttons added in a row of one look: each its id, caption, place and tooltip.
#include <windows.h>

#include <cstddef>

namespace ui {

struct Form;

struct ButtonLook {
  int width = 0, height = 0;  // 1/96 inch
  DWORD style = 0;            // the whole window style of each button
  const wchar_t* font = nullptr;  // a font description
};

struct ButtonDesign {
  int id = 0;
  const wchar_t* caption = L"";
  int x = 0, y = 0;  // 1/96 inch
  const wchar_t* tooltip = L"";  // none when empty
  DWORD extraStyle = 0;          // added to the look's style, such as WS_DISABLED
  const wchar_t* icon = nullptr;  // an icon resource, for a BS_ICON button
  int namedAfter = 0;  // the drawn label whose caption tools read as the button's name, 0 for none
};

// Adds the buttons in order, the order of the Tab key; made, when given, gets each handle.
// False when one cannot be made; those made before it stay with the form.
bool AddButtons(Form& form, const ButtonLook& look, const ButtonDesign* buttons, size_t count, HWND* made = nullptr);

template <size_t N>
bool AddButtons(Form& form, const ButtonLook& look, const ButtonDesign (&buttons)[N], HWND* made = nullptr) {
  return AddButtons(form, look, buttons, N, made);
}

}  // namespace ui
