#include "ui/icon_group.h"

#include <commctrl.h>
#include <oleacc.h>

#include "ui/accessible.h"
#include "ui/app_data.h"
#include "ui/control_record.h"
#include "ui/dpi.h"
#include "ui/form.h"
#include "ui/tooltip.h"

namespace ui {

namespace {
constexpr UINT_PTR kIconGroupSubclassId = 0x5653;

// Each cell is a square as high as the client area, laid out from the left: with a height of 40,
// item 2 spans x 80 to 120. The group's width is not consulted.
RECT ItemRect(HWND group, size_t index) {
  RECT rc{};
  GetClientRect(group, &rc);
  int side = rc.bottom - rc.top;
  int left = static_cast<int>(index) * side;
  return RECT{left, 0, left + side, side};
}

// PtInRect leaves out the right and bottom edges, so neighbouring cells never both match: with
// 40-pixel cells, x = 40 belongs to item 1. Returns -1 for a point outside every item.
int HitItem(HWND group, const ControlRecord& record, POINT pt) {
  for (size_t i = 0; i < record.iconItems.size(); ++i) {
    RECT rc = ItemRect(group, i);
    if (PtInRect(&rc, pt)) return static_cast<int>(i);
  }
  return -1;
}

// The item index travels in the notification code. SendMessageW returns only after the parent has
// handled it, so the header can live on the stack.
void NotifyItem(HWND group, int index) {
  NMHDR nm{};
  nm.hwndFrom = group;
  nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(group));
  nm.code = static_cast<UINT>(index);
  SendMessageW(GetParent(group), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void Paint(HWND group, const ControlRecord& record) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(group, &ps);
  RECT rc{};
  GetClientRect(group, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  int inset = ScaleX(2);
  for (size_t i = 0; i < record.iconItems.size(); ++i) {
    RECT item = ItemRect(group, i);
    DrawIconEx(dc, item.left + inset, item.top + inset, record.iconItems[i].icon.get(),
               item.right - item.left - 2 * inset, item.bottom - item.top - 2 * inset, 0, nullptr, DI_NORMAL);
  }
  // The focus rectangle goes round item 0 because that is the item the keyboard activates in
  // WM_CHAR.
  if (GetFocus() == group && !record.iconItems.empty()) {
    RECT focus = ItemRect(group, 0);
    DrawFocusRect(dc, &focus);
  }
  EndPaint(group, &ps);
}

// The items as accessibility tools see them: buttons named by their tooltips; the first shows the
// group's focus, as it is painted.
std::vector<AccessiblePart> ItemParts(HWND group) {
  std::vector<AccessiblePart> parts;
  const ControlRecord* record = RecordOf(group);
  if (!record) return parts;
  for (size_t i = 0; i < record->iconItems.size(); ++i) {
    AccessiblePart part;
    part.name = record->iconItems[i].tooltip;
    part.role = ROLE_SYSTEM_PUSHBUTTON;
    part.rect = ItemRect(group, i);
    part.state = STATE_SYSTEM_FOCUSABLE | (i == 0 && GetFocus() == group ? STATE_SYSTEM_FOCUSED : 0);
    parts.push_back(std::move(part));
  }
  return parts;
}

LRESULT CALLBACK IconGroupSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  ControlRecord* record = RecordOf(hwnd);
  if (!record) return DefSubclassProc(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd, *record);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFOCUS:
      if (!record->iconItems.empty()) NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd, OBJID_CLIENT, AccessiblePartId(hwnd, 0));
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() == hwnd) ReleaseCapture();
      int index = HitItem(hwnd, *record, POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
      if (index >= 0) NotifyItem(hwnd, index);
      return 0;
    }
    case WM_CHAR:
      // Space presses the first item once per press of the key, not for each repeat, as a
      // button does; the kit hands Enter over as Space.
      if (wp == L' ' && !(lp & (1 << 30)) && !record->iconItems.empty()) NotifyItem(hwnd, 0);
      return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, IconGroupSubclass, kIconGroupSubclassId);
      break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

LRESULT CALLBACK KitDefaultProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd, msg, wp, lp); }
}  // namespace

void RegisterIconGroupClass(HINSTANCE instance) {
  WNDCLASSEXW wc{sizeof(wc)};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.cbWndExtra = 8;
  wc.lpfnWndProc = KitDefaultProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kIconGroupClass;
  RegisterClassExW(&wc);
}

void AttachIconGroup(HWND group) {
  SetWindowSubclass(group, IconGroupSubclass, kIconGroupSubclassId, 0);
  SetAccessibleParts(group, ItemParts);
}

void AddIconGroupItem(HWND group, const std::wstring& tooltip, const wchar_t* iconResource) {
  ControlRecord* record = RecordOf(group);
  if (!record) return;
  RECT rc{};
  GetClientRect(group, &rc);
  // The same inset as in Paint is taken off both sides, so the icon is loaded at the size it is
  // drawn: a height of 40 with an inset of 2 gives 36.
  int side = rc.bottom - rc.top - 2 * ScaleX(2);
  IconItem item;
  item.tooltip = tooltip;
  item.icon.reset(static_cast<HICON>(LoadImageW(App().instance, iconResource, IMAGE_ICON, side, side, 0)));
  record->iconItems.push_back(std::move(item));
  size_t index = record->iconItems.size() - 1;

  HWND tip = record->form ? FormTooltip(*record->form) : nullptr;
  if (tip && !tooltip.empty()) {
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    // Without TTF_IDISHWND the tool is a rectangle inside the group, told apart by its index, so
    // one window can carry a different tip for each item.
    info.uFlags = TTF_SUBCLASS;
    info.hwnd = group;
    info.uId = index;
    info.rect = ItemRect(group, index);
    info.lpszText = const_cast<wchar_t*>(record->iconItems.back().tooltip.c_str());
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    if (index == 0) record->tooltipText = tooltip;
  }
  InvalidateRect(group, nullptr, TRUE);
}

}  // namespace ui
