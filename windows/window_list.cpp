#include "windows/window_list.h"

#include <vector>

#include "discovery/sketchup_running.h"
#include "ui/control.h"
#include "ui/drawn.h"
#include "ui/tooltip.h"
#include "windows/page_record.h"

namespace {
constexpr int kTitleBufferLength = 256;  // titles are listed cut to 255 characters
}  // namespace

void RefreshWindowList() {
  WindowPage& page = TheWindowPage();
  if (!page.list || !page.frame) return;
  const std::vector<DWORD> found = SketchUpProcessIds();
  std::vector<DWORD> ids;
  ids.reserve(found.size() + 1);
  ids.push_back(0);
  ids.insert(ids.end(), found.begin(), found.end());

  SendMessageW(page.list, LB_RESETCONTENT, 0, 0);
  if (found.empty()) {
    ui::SetDrawnCaption(*page.frame, L"无可操作窗口");
    return;
  }
  ui::SetDrawnCaption(*page.frame, L"选择操作窗口");
  ids[0] = static_cast<DWORD>(found.size());
  EnumDesktopWindows(nullptr, AddSketchUpWindow, reinterpret_cast<LPARAM>(ids.data()));
  if (SendMessageW(page.list, LB_GETCOUNT, 0, 0) > 0) SendMessageW(page.list, LB_SETCURSEL, 0, 0);
}

BOOL CALLBACK AddSketchUpWindow(HWND window, LPARAM ids) {
  if (!IsWindowVisible(window)) return TRUE;
  const auto* slots = reinterpret_cast<const DWORD*>(ids);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  for (DWORD i = 1; i <= slots[0]; ++i) {
    if (slots[i] != owner) continue;
    // Another process's title is read from the system's copy, so a hung SketchUp cannot stop this.
    wchar_t title[kTitleBufferLength] = {};
    GetWindowTextW(window, title, kTitleBufferLength);
    HWND list = TheWindowPage().list;
    LRESULT index = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title));
    if (index >= 0) SendMessageW(list, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(window));
    break;
  }
  return TRUE;
}

void ShowSelectedTitleTip() {
  HWND list = TheWindowPage().list;
  if (!list || !IsWindow(list)) return;
  ui::SetTooltip(list, ui::SelectedListText(list));
}
