/*
 * Links tab items to page windows through a list in the tab's ControlRecord, indexed like the
 * tabs, and keeps those pages over the display area. AppendTab does not touch that list; a page
 * joins it through AttachPage and is positioned by a separate call.
 */
#include "ui/tab_pages.h"

#include <commctrl.h>

#include "ui/control_record.h"
#include "ui/tab_control.h"

namespace ui {

int AppendTab(HWND tab, const std::wstring& text) {
  TCITEMW item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  // -1 gives the tab no image.
  item.iImage = -1;
  TabControl control(tab);
  return control.Insert(control.Count(), item);
}

void AttachPage(HWND tab, int index, HWND page) {
  ControlRecord* record = RecordOf(tab);
  if (!record || index < 0) return;
  // Pages may be attached in any order; skipped indexes hold null, which PlacePages passes over.
  if (record->pages.size() <= static_cast<size_t>(index)) record->pages.resize(index + 1, nullptr);
  record->pages[index] = page;
}

HWND TabPage(HWND tab, int index) {
  ControlRecord* record = RecordOf(tab);
  if (!record || index < 0 || static_cast<size_t>(index) >= record->pages.size()) return nullptr;
  return record->pages[index];
}

namespace {
// The result is in the tab control's client coordinates, which suits pages that are its children.
RECT PageArea(HWND tab) {
  RECT area{};
  GetClientRect(tab, &area);
  TabControl(tab).AdjustToDisplayArea(area);
  area.top += 1;
  return area;
}

void MovePage(HWND page, const RECT& area) {
  SetWindowPos(page, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

void PlacePages(HWND tab) {
  ControlRecord* record = RecordOf(tab);
  if (!record) return;
  RECT area = PageArea(tab);
  for (HWND page : record->pages) {
    if (page) MovePage(page, area);
  }
}

void PlacePage(HWND tab, HWND page) {
  if (page) MovePage(page, PageArea(tab));
}

namespace {
bool Notify(HWND tab, UINT code) {
  NMHDR notify{tab, static_cast<UINT_PTR>(GetDlgCtrlID(tab)), code};
  return SendMessageW(GetParent(tab), WM_NOTIFY, notify.idFrom, reinterpret_cast<LPARAM>(&notify)) != 0;
}
}  // namespace

void StepTab(HWND tab, int step) {
  TabControl control(tab);
  const int count = control.Count();
  if (count <= 0) return;
  const int selected = control.Selected();
  // Adding count keeps the sum from going negative: with 3 tabs, tab 0 selected and step -1, (0 -
  // 1 + 3) % 3 = 2. With no selection, stepping starts from tab 0.
  const int next = ((selected < 0 ? 0 : selected) + step % count + count) % count;
  if (next == selected) return;
  if (Notify(tab, TCN_SELCHANGING)) return;  // TRUE keeps the selection
  // TCM_SETCURSEL notifies nobody, so both notifications are sent by hand around it.
  control.Select(next);
  Notify(tab, TCN_SELCHANGE);
}

}  // namespace ui
