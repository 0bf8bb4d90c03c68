#include "windows/window_page.h"

#include <iterator>
#include <memory>

#include "discovery/sketchup_running.h"
#include "ui/accessible.h"
#include "ui/button_row.h"
#include "ui/control.h"
#include "ui/dpi.h"
#include "ui/drawn.h"
#include "ui/form.h"
#include "ui/list_box.h"
#include "ui/message_box.h"
#include "ui/page.h"
#include "ui/tooltip.h"
#include "windows/window_list.h"
#include "windows/window_ops.h"
#include "windows/window_page_ids.h"

namespace {
using namespace form4;

constexpr int kListItemHeight = 18;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER;

struct WindowPage {
  ui::Form* form = nullptr;
  HWND list = nullptr;         // List1: the window entries
  ui::Drawn* frame = nullptr;  // Frame1, whose caption tells the outcome of the last refresh
};

// Made by CreateWindowPage, freed when the page's window is destroyed.
std::unique_ptr<WindowPage> page;

// Ties a button to its operation by enum value: kPinOnTop is 1 and gives id 107, kClose is 6 and
// gives 112.
constexpr int Command2Id(WindowOperation operation) { return kCommand2[static_cast<int>(operation)]; }

constexpr ui::ButtonLook kButtonLook{80, 30, kButtonStyle, ui::kPageFont};
// Command1 and Command2(0), then Command2(1..6): the order of creation and of the Tab key.
constexpr ui::ButtonDesign kTopButtons[] = {
    {kCommand1, L"刷新列表", 232, 41, L"刷新窗口列表"},
    {Command2Id(WindowOperation::kResetPosition), L"重置位置", 317, 41, L"将窗口移到屏幕左上角"},
};
constexpr ui::ButtonDesign kOperationButtons[] = {
    {Command2Id(WindowOperation::kPinOnTop), L"窗口置顶", 232, 89, L"将窗口位于顶层"},
    {Command2Id(WindowOperation::kUnpin), L"取消置顶", 317, 89, L"取消窗口顶层"},
    {Command2Id(WindowOperation::kDisable), L"禁用窗口", 232, 137, L"使窗口不接收鼠标键盘操作"},
    {Command2Id(WindowOperation::kEnable), L"解除禁用", 317, 137, L"使窗口接收鼠标键盘操作"},
    {Command2Id(WindowOperation::kShake), L"抖动窗口", 232, 186, L"标记窗口位置"},
    {Command2Id(WindowOperation::kClose), L"关闭窗口", 317, 186, L"关掉窗口"},
};

// The Command2 index of a button id, or -1.
int OperationIndexOf(int id) {
  // A search, because the ids have a gap: 104 gives 0 and 107 gives 1, while the frame ids 105 and
  // 106 give -1.
  for (int index = 0; index < kCommand2Count; ++index)
    if (kCommand2[index] == id) return index;
  return -1;
}

void OnOperationClicked(WindowOperation operation) {
  ui::ListBox list(page->list);
  const int selected = list.Selected();
  if (selected < 0) {
    ui::ShowMessage(page->form->hwnd, L"请选中要操作的窗口再操作！");
    return;
  }
  auto target = reinterpret_cast<HWND>(list.ItemData(selected));
  // The handle dates from the last refresh, and its window may have closed since then.
  if (!IsWindow(target)) {
    ui::ShowMessage(GetAncestor(page->form->hwnd, GA_ROOT), L"窗口已被销毁，请刷新列表后再操作！");
    return;
  }
  // Messages sent from other threads can still reach the page during this call, so page must be
  // checked again before any use after it; RefreshWindowList does so.
  ApplyWindowOperation(operation, target);
  // Closing is the one operation meant to take a window off the list. The refresh also runs when
  // the target refused or hung, and then lists the window again if it is still visible.
  if (operation == WindowOperation::kClose) RefreshWindowList();
}

bool OnCommand(ui::Form&, const ui::Command& command) {
  switch (command.id) {
    case kList1:
      if (command.code != LBN_SELCHANGE) return false;
      ShowSelectedTitleTip();
      return true;
    case kCommand1:
      if (command.code != BN_CLICKED) return false;
      RefreshWindowList();
      return true;
  }
  const int operation = OperationIndexOf(command.id);
  if (operation < 0 || command.code != BN_CLICKED) return false;
  OnOperationClicked(static_cast<WindowOperation>(operation));
  return true;
}

bool OnMessage(ui::Form&, UINT msg, WPARAM, LPARAM, LRESULT&) {
  // The last message a window receives, with its child controls already destroyed. Emptying the
  // record makes later refreshes return at once and lets CreateWindowPage build a new page.
  if (msg == WM_NCDESTROY) page.reset();
  return false;
}

// Needs the list and frame that AddControls stores; without them the refresh would return having
// done nothing.
void OnLoad(ui::Form&) { RefreshWindowList(); }

bool AddControls(WindowPage& record) {
  ui::Form& form = *record.form;
  ui::ControlSpec control;
  control.keyword = L"LISTBOX";
  control.id = kList1;
  control.x = 15, control.y = 36, control.width = 193, control.height = 185;
  control.style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY;
  control.exStyle = WS_EX_CLIENTEDGE;
  record.list = ui::AddControl(form, control);
  if (!record.list) return false;
  ui::SetControlFont(record.list, ui::kPageFont);
  ui::ListBox(record.list).SetItemHeight(ui::ScaleY(kListItemHeight));
  ui::NameAfterDrawn(record.list, kFrame1);  // the frame comes later; the name is looked up when asked

  if (!ui::AddButtons(form, kButtonLook, kTopButtons)) return false;
  record.frame = ui::AddFrame(form, kFrame1, 11, 15, 200, 210, L"选择操作窗口", ui::kPageFont);
  ui::AddFrame(form, kFrame2, 224, 15, 180, 210, L"窗口管理", ui::kPageFont);
  if (!ui::AddButtons(form, kButtonLook, kOperationButtons)) return false;
  return true;
}

bool BuildPage(ui::Form& form) {
  page = std::make_unique<WindowPage>();
  // Must be set before AddControls, which dereferences it.
  page->form = &form;
  return AddControls(*page);
}
}  // namespace

HWND CreateWindowPage(HWND parent) {
  if (page) return nullptr;  // one page at a time: its record is the global one
  ui::FormSpec design;
  design.name = L"Form4";
  design.caption = L"窗口管理";
  design.width = ui::kPageWidth;
  design.height = ui::kPageHeight;
  design.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  design.exStyle = WS_EX_CONTROLPARENT;
  design.parent = parent;
  design.handler = OnMessage;
  design.onCommand = OnCommand;
  design.onLoad = OnLoad;
  return ui::CreatePage(design, nullptr, BuildPage, false);  // no icons; it stays hidden for the main window to show
}

void RefreshWindowList() {
  if (!page || !page->list || !page->frame) return;
  const std::vector<DWORD> processes = SketchUpProcessIds();
  ui::ListBox list(page->list);
  list.Clear();
  if (processes.empty()) {
    ui::SetDrawnCaption(*page->frame, L"无可操作窗口");
    return;
  }
  // Depends on the processes alone: if they have no visible windows, this caption stands over an
  // empty list.
  ui::SetDrawnCaption(*page->frame, L"选择操作窗口");
  for (const WindowEntry& entry : FindSketchUpWindows(processes)) {
    int index = list.Add(entry.title);
    // A negative index means the item was not added, so there is nothing to attach the handle to.
    if (index >= 0) list.SetItemData(index, reinterpret_cast<LPARAM>(entry.window));
  }
  if (list.Count() > 0) list.Select(0);
}

void ShowSelectedTitleTip() {
  // The list is destroyed before the page's WM_NCDESTROY empties the record, so a non-null handle
  // may already be dead.
  if (!page || !page->list || !IsWindow(page->list)) return;
  ui::SetTooltip(page->list, ui::ListBox(page->list).SelectedText());
}
