#include "ui/focus.h"

#include <vector>

namespace ui {

namespace {
bool IsTabStop(HWND window) {
  return (GetWindowLongW(window, GWL_STYLE) & WS_TABSTOP) != 0 && CanTakeFocus(window);
}

// Depth first in Z-order (the Tab order), into shown control parents only; from is kept in its
// place even when it is no stop, so that the walk knows where it stood.
void CollectStops(HWND parent, HWND from, std::vector<HWND>& stops) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (child == from || IsTabStop(child)) stops.push_back(child);
    if ((GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && IsWindowVisible(child) && IsWindowEnabled(child))
      CollectStops(child, from, stops);
  }
}
}  // namespace

bool InReach(HWND window) {
  if (!window || !IsWindowVisible(window)) return false;
  HWND root = GetAncestor(window, GA_ROOT);
  for (HWND parent = GetParent(window); parent && parent != root; parent = GetParent(parent))
    if (!IsWindowEnabled(parent)) return false;
  return true;
}

bool CanTakeFocus(HWND control) { return InReach(control) && IsWindowEnabled(control); }

HWND FirstTabStop(HWND root) { return NextTabStop(root, nullptr); }

HWND NextTabStop(HWND root, HWND from) {
  if (!root) return nullptr;
  std::vector<HWND> stops;
  CollectStops(root, from, stops);
  size_t at = stops.size();
  for (size_t i = 0; i < stops.size(); ++i)
    if (stops[i] == from) at = i;
  for (size_t step = 1; step <= stops.size(); ++step) {
    HWND next = stops[(at == stops.size() ? step - 1 : at + step) % stops.size()];
    if (next != from || IsTabStop(next)) return next;
  }
  return nullptr;
}

HWND FocusTarget(HWND root, HWND remembered) {
  if (CanTakeFocus(remembered) && IsChild(root, remembered)) return remembered;
  return NextTabStop(root, remembered);
}

}  // namespace ui
