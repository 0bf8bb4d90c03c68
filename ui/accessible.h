#pragma once
// What accessibility tools read of the kit's windows. A form's client object lists its drawn
// labels and frames after its child windows; a control without text of its own can carry a name,
// fixed or following a drawn control's caption; a control can list parts without a window.
#include <windows.h>

#include <string>
#include <vector>

namespace ui {

struct Drawn;

// A part of a window that has no window of its own (an item of a control, a drawn control).
struct AccessiblePart {
  std::wstring name;
  LONG role = 0;   // ROLE_SYSTEM_...
  RECT rect{};     // client pixels of the window
  LONG state = 0;  // STATE_SYSTEM_...; invisible is added while the window is hidden
};
// Read at every query, so that the parts follow the window's live state.
using AccessiblePartsOf = std::vector<AccessiblePart> (*)(HWND window);

// The form's answer to WM_GETOBJECT: its client object with the drawn controls for lParam
// OBJID_CLIENT, the default answer for anything else.
LRESULT AnswerFormObject(HWND form, WPARAM wp, LPARAM lp);

void SetAccessibleName(HWND control, const std::wstring& name);
// The control is named by the caption of the drawn control drawnId of its form, whenever asked;
// the drawn control may be added later.
void NameAfterDrawn(HWND control, int drawnId);
void SetAccessibleParts(HWND control, AccessiblePartsOf parts);
// The child id under which the window's client object lists its part at index.
LONG AccessiblePartId(HWND window, size_t index);

// Tells accessibility tools that a drawn control's caption changed: the form's child for it, and
// every control named after it.
void NotifyDrawnNameChange(const Drawn& drawn);

}  // namespace ui
