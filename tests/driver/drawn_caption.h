#pragma once
// Captions of drawn controls (labels and frames without a window of their own), asked of the
// form that paints them.
#include <windows.h>

#include <optional>
#include <string>

namespace driver {

// The caption of the form's drawn control with that id; nothing when the form has no such control
// or does not answer.
std::optional<std::wstring> DrawnCaption(HWND form, int drawnId);

}  // namespace driver
