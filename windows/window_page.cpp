#include "windows/window_page.h"

#include <iterator>

#include "ui/control.h"
#include "ui/dpi.h"
#include "ui/drawn.h"
#include "ui/form.h"
#include "ui/tooltip.h"
#include "windows/page_record.h"
#include "windows/window_list.h"
#include "windows/window_ops.h"

namespace {
constexpr wchar_t kFont[] = L"Microsoft YaHei,9,0";
constexpr int kListItemHeight = 18;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER;

WindowPage thePage;

struct ButtonRow {
  int id;
  int x, y;
  const wchar_t* caption;
  const wchar_t* tooltip;
};

// Command1 and Command2(0), then Command2(1..6): the order of creation and of the Tab key.
constexpr ButtonRow kTopButtons[] = {
    {kCommand1Id, 232, 41, L"刷新列表", L"刷新窗口列表"},
    {kCommand2Ids[kResetPosition], 317, 41, L"重置位置", L"将窗口移到屏幕左上角"},
};
constexpr ButtonRow kOperationButtons[] = {
    {kCommand2Ids[kPinOnTop], 232, 89, L"窗口置顶", L"将窗口位于顶层"},
    {kCommand2Ids[kUnpin], 317, 89, L"取消置顶", L"取消窗口顶层"},
    {kCommand2Ids[kDisable], 232, 137, L"禁用窗口", L"使窗口不接收鼠标键盘操作"},
    {kCommand2Ids[kEnable], 317, 137, L"解除禁用", L"使窗口接收鼠标键盘操作"},
    {kCommand2Ids[kShake], 232, 186, L"抖动窗口", L"标记窗口位置"},
    {kCommand2Ids[kClose], 317, 186, L"关闭窗口", L"关掉窗口"},
};

// The Command2 index of a button id, or -1.
int OperationOf(int id) {
  for (int index = 0; index < kOperationCount; ++index)
    if (kCommand2Ids[index] == id) return index;
  return -1;
}

bool OnPageMessage(ui::Form& form, UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
  if (msg == WM_NCDESTROY) {
    thePage = WindowPage{};
    return false;
  }
  if (msg != WM_COMMAND) return false;
  const int id = LOWORD(wp);
  const int code = HIWORD(wp);
  if (id == kList1Id && code == LBN_SELCHANGE) {
    ShowSelectedTitleTip();
  } else if (id == kCommand1Id && code == BN_CLICKED) {
    RefreshWindowList();
  } else if (int operation = OperationOf(id); operation >= 0 && code == BN_CLICKED) {
    ApplyWindowOperation(operation, form.hwnd);
  } else {
    return false;
  }
  result = 0;
  return true;
}

void OnPageLoad(ui::Form&) { RefreshWindowList(); }

bool AddButtons(ui::Form& form, const ButtonRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ButtonRow& row = rows[i];
    HWND button = ui::AddControl(form, {L"BUTTON", row.id, row.caption, row.x, row.y, 80, 30, kButtonStyle, 0, nullptr});
    if (!button) return false;
    ui::SetControlFont(button, kFont);
    ui::SetTooltip(button, row.tooltip);
  }
  return true;
}

bool AddControls(ui::Form& form) {
  HWND list = ui::AddControl(form, {L"LISTBOX", kList1Id, L"", 15, 36, 193, 185,
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                                    WS_EX_CLIENTEDGE, nullptr});
  if (!list) return false;
  ui::SetControlFont(list, kFont);
  SendMessageW(list, LB_SETITEMHEIGHT, 0, ui::ScaleY(kListItemHeight));
  thePage.list = list;

  if (!AddButtons(form, kTopButtons, std::size(kTopButtons))) return false;
  thePage.frame = ui::AddFrame(form, kFrame1Id, 11, 15, 200, 210, L"选择操作窗口", kFont);
  ui::AddFrame(form, kFrame2Id, 224, 15, 180, 210, L"窗口管理", kFont);
  return AddButtons(form, kOperationButtons, std::size(kOperationButtons));
}
}  // namespace

WindowPage& TheWindowPage() { return thePage; }

HWND CreateWindowPage(HWND parent) {
  ui::FormSpec design;
  design.name = L"Form4";
  design.caption = L"窗口管理";
  design.width = 416;
  design.height = 239;
  design.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  design.exStyle = WS_EX_CONTROLPARENT;
  design.parent = parent;
  design.handler = OnPageMessage;
  design.onLoad = OnPageLoad;
  ui::Form* form = ui::CreateForm(design);
  if (!form) return nullptr;
  thePage = WindowPage{form, nullptr, nullptr};
  form->page = &thePage;
  if (!AddControls(*form)) {
    DestroyWindow(form->hwnd);  // frees the record and empties the page
    return nullptr;
  }
  SetFocus(thePage.list);
  form->lastFocus = thePage.list;
  ui::PostDeferredLoad(*form);
  return form->hwnd;
}
