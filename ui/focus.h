#pragma once
// The keyboard focus, kept on what the user sees: a control takes it only while it and every
// window above it are shown and enabled. Tab stops are walked in Tab order (creation order),
// entering the control parents that are shown and enabled, so a hidden page's controls are never
// among them.
#include <windows.h>

namespace ui {

// Shown, and under no disabled parent below its top-level window: where keys may go.
bool InReach(HWND window);
bool CanTakeFocus(HWND control);  // in reach and enabled
// The first stop inside root that can take the focus; null when none can.
HWND FirstTabStop(HWND root);
// The stop after from inside root that can take the focus, wrapping around; from itself when it is
// the only one; the first stop when from is not on the way (hidden, or not inside root).
HWND NextTabStop(HWND root, HWND from);
// Where the focus goes back to when it was last on remembered: there when it still can take it,
// else the stop after it (inside root).
HWND FocusTarget(HWND root, HWND remembered);

}  // namespace ui
