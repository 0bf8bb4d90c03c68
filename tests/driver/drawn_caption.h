#pragma once
// Captions of drawn controls (labels and frames without a window of their own), asked of the
// form that paints them.
#include <windows.h>

#include <optional>
#include <string>

#include "driver/process.h"

namespace driver {

// The caption of the form's drawn control with that id; nothing when the form has no such control
// or does not answer.
std::optional<std::wstring> DrawnCaption(HWND form, int drawnId);

// Waits until the form's thread has handled what was posted to it before (clicks, keys): the
// same question, posted, queues behind them, and its answer comes once it is handled, also from
// inside a message box's loop. False when no answer came within timeoutMs.
bool WaitForPostedInputHandled(HWND form, int drawnId, DWORD timeoutMs = kDefaultTimeoutMs);

}  // namespace driver
