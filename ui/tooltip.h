#pragma once
// Tooltips on controls: setting one replaces the old; an empty text leaves none; a CR LF splits
// the title from the text.
#include <windows.h>

#include <string>

namespace ui {

struct Form;

// The form's shared tooltip window, made on first use.
HWND FormTooltip(Form& form);

void SetTooltip(HWND control, const std::wstring& text);
// The tooltip text the control has now ("" when none); the title part is not included.
std::wstring TooltipText(HWND control);

}  // namespace ui
