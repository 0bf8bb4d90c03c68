/*
 * Turns the shared look and each button's design into a ControlSpec, then applies icon, font,
 * tooltip and name to the finished window.
 */
#include "ui/button_row.h"

#include "ui/accessible.h"
#include "ui/control.h"
#include "ui/tooltip.h"

namespace ui {

bool AddButtons(Form& form, const ButtonLook& look, const ButtonDesign* buttons, size_t count, HWND* made) {
  for (size_t i = 0; i < count; ++i) {
    const ButtonDesign& design = buttons[i];
    ControlSpec control;
    control.keyword = L"BUTTON";
    control.id = design.id;
    control.caption = design.caption;
    control.x = design.x, control.y = design.y, control.width = look.width, control.height = look.height;
    control.style = look.style | design.extraStyle;
    HWND button = AddControl(form, control);
    // Stops at the first failure, so made has been filled only for the buttons before it.
    if (!button) return false;
    if (design.icon) SetButtonIcon(button, design.icon);
    SetControlFont(button, look.font);
    SetTooltip(button, design.tooltip);
    if (design.namedAfter) NameAfterDrawn(button, design.namedAfter);
    if (made) made[i] = button;
  }
  return true;
}

}  // namespace ui
