#include "ui/message_box.h"

#include "ui/app_data.h"

namespace ui {

namespace {

struct OpenBoxSearch {
  HWND root;
  HWND found;
};

bool OwnedBy(HWND window, HWND root) {
  for (HWND owner = GetWindow(window, GW_OWNER); owner; owner = GetWindow(owner, GW_OWNER))
    if (owner == root) return true;
  return false;
}

BOOL CALLBACK FindOpenBox(HWND window, LPARAM lp) {
  auto& search = *reinterpret_cast<OpenBoxSearch*>(lp);
  wchar_t cls[8] = {};
  GetClassNameW(window, cls, 8);
  // Of a chain of boxes only the last is enabled: the others are each disabled by the next.
  if (lstrcmpW(cls, L"#32770") == 0 && IsWindowVisible(window) && IsWindowEnabled(window) && OwnedBy(window, search.root)) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

// A box that closes enables its owner, whatever other box is still open on it. While the owner's
// window is held disabled by an open box, a new box is owned by that one: each then enables only
// the box beneath it, and stays above it.
HWND OwnerForNewBox(HWND owner) {
  HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  if (!root || IsWindowEnabled(root)) return owner;
  OpenBoxSearch search{root, nullptr};
  EnumThreadWindows(GetWindowThreadProcessId(root, nullptr), FindOpenBox, reinterpret_cast<LPARAM>(&search));
  return search.found ? search.found : owner;
}

}  // namespace

int ShowMessage(HWND owner, const std::wstring& text, UINT flags, const std::wstring& caption) {
  return MessageBoxW(OwnerForNewBox(owner), text.c_str(), caption.empty() ? App().title.c_str() : caption.c_str(), flags);
}

}  // namespace ui
