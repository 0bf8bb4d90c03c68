/*
 * Reads a list box through LB_ messages and clicks its items by position. The readers each ask the
 * control afresh and keep nothing between calls. ClickListItem builds on them: it checks the index
 * against ListCount, finds the item with ListItemRect, scrolls if needed and posts the click
 * through ClickAt.
 */
#include "driver/list_box.h"

#include "driver/mouse.h"
#include "driver/windows_query.h"

namespace driver {

int ListCount(HWND list) { return static_cast<int>(Send(list, LB_GETCOUNT)); }

std::wstring ListItemText(HWND list, int index) {
  LRESULT length = Send(list, LB_GETTEXTLEN, index);
  if (length == LB_ERR || length <= 0) return {};
  // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, hence one more element.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  LRESULT copied = Send(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
  return std::wstring(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

std::vector<std::wstring> ListItems(HWND list) {
  std::vector<std::wstring> items;
  for (int i = 0, n = ListCount(list); i < n; ++i) items.push_back(ListItemText(list, i));
  return items;
}

int ListSelection(HWND list) {
  // Send answers 0 for a message that did not get through; LB_GETCURSEL's -1 needs a real reply.
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(list, LB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result)) return -1;
  // Going through the signed LRESULT keeps LB_ERR as -1.
  return static_cast<int>(static_cast<LRESULT>(result));
}

LRESULT ListItemData(HWND list, int index) { return Send(list, LB_GETITEMDATA, index); }

std::optional<RECT> ListItemRect(HWND list, int index) {
  RECT r{};
  // LB_GETITEMRECT is a system message: its RECT is carried across processes by the system.
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r), SMTO_ABORTIFHUNG, 5000,
                           &result) ||
      static_cast<LRESULT>(result) == LB_ERR)
    return std::nullopt;
  return r;
}

bool ClickListItem(HWND list, int index) {
  if (index < 0 || index >= ListCount(list)) return false;
  std::optional<RECT> item = ListItemRect(list, index);
  RECT client = ClientRect(list);
  // A partly hidden item is scrolled too, as its middle may lie outside: with a client height of
  // 100, an item from 96 to 112 has its middle at 104.
  if (!item || item->top < 0 || item->bottom > client.bottom) {
    Send(list, LB_SETTOPINDEX, index);
    // Scrolling moved the item, so the earlier rectangle no longer holds.
    item = ListItemRect(list, index);
  }
  return item && ClickAt(list, CenterOf(*item));
}

}  // namespace driver
