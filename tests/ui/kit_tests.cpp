// The window kit in-process: layout rules, fonts, forms and their deferred load, drawn captions,
// tooltips and work handed to the user-interface thread.
#include <gtest/gtest.h>

#include "base/paths.h"
#include "ui/list_box.h"
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/kit_environment.h"
#include "ui/app_data.h"
#include "ui/control.h"
#include "ui/dpi.h"
#include "ui/drawn.h"
#include "ui/font.h"
#include "ui/form.h"
#include "ui/icon_group.h"
#include "ui/list_box.h"
#include "ui/status_bar.h"
#include "ui/tooltip.h"
#include "ui/ui_thread.h"

namespace {

// This runs while globals are initialized, before main, so the environment is registered by the
// time the tests start. Googletest takes ownership of the object, so nothing here may delete it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new vqtest::KitEnvironment);

// Handles this thread's messages until condition holds; false after a generous deadline.
template <typename Condition>
bool PumpUntil(Condition condition) {
  // The condition is tested before anything is pumped, so one that already holds returns at once.
  // After that it is looked at only when the queue has been drained, so more may have happened
  // than it asked for. The unsigned subtraction stays right when the tick count wraps.
  for (DWORD start = GetTickCount(); !condition(); Sleep(5)) {
    if (GetTickCount() - start > 10000) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  return true;
}

// A panel of width 0 or less gets the bar's width divided by the number of panels, not a share of
// what the fixed ones leave. A last panel of width 0 runs to the bar's end instead. In the first
// case 400 / 5 = 80, then 80 + 55 = 135, 245 and 310, and the last ends at 400. In the third, 250
// / 2 = 125 and the fixed 50 ends at 175, short of the bar.
TEST(StatusPanels, RightEdgesFollowTheWidthRule) {
  struct Case {
    std::vector<int> widths;
    int bar;
    std::vector<int> edges;
  } cases[] = {
      {{0, 55, 110, 65, 0}, 400, {80, 135, 245, 310, 400}},  // the main window's bar at 96 DPI
      {{0, 0}, 300, {150, 300}},
      {{-1, 50}, 250, {125, 175}},  // a negative width shares like 0
      {{100, 100, 0}, 150, {100, 200, 200}},         // nothing left for the last panel
      {{0}, 0, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::PanelRightEdges(c.widths, c.bar), c.edges);
}

TEST(FontDescriptions, FaceSizeAndBoldFlag) {
  struct Case {
    const wchar_t* text;
    const wchar_t* face;
    int points;
    bool bold;
  } cases[] = {
      {L"Microsoft YaHei,9,0", L"Microsoft YaHei", 9, false},
      {L"Microsoft YaHei,9,1", L"Microsoft YaHei", 9, true},
      {L"Microsoft YaHei,9", L"Microsoft YaHei", 9, false},
      {L"Segoe UI,12,0", L"Segoe UI", 12, false},
  };
  for (const Case& c : cases) {
    ui::FontDescription d = ui::ParseFontDescription(c.text);
    EXPECT_EQ(d.face, c.face);
    EXPECT_EQ(d.points, c.points);
    EXPECT_EQ(d.bold, c.bold);
  }
  // Equal descriptions must give the same font, and the bold flag alone must be enough to give
  // another.
  EXPECT_EQ(ui::FontFor(L"Microsoft YaHei,9,0"), ui::FontFor(L"Microsoft YaHei,9,0"));
  EXPECT_NE(ui::FontFor(L"Microsoft YaHei,9,0"), ui::FontFor(L"Microsoft YaHei,9,1"));
}

TEST(AppData, ProgramFolderEndsAtTheLastSeparator) {
  EXPECT_EQ(base::FolderOfPath(L"C:\\Tools\\VorlinQuillo.exe"), L"C:\\Tools\\");
  EXPECT_EQ(base::FolderOfPath(L"C:/Tools/a.exe"), L"C:/Tools/");
  // A drive colon counts as a separator too, and a bare file name has an empty folder.
  EXPECT_EQ(base::FolderOfPath(L"C:a.exe"), L"C:");
  EXPECT_EQ(base::FolderOfPath(L"a.exe"), L"");
  // The folder keeps its trailing separator, so joining it to the file name with nothing between
  // must give the full path back.
  EXPECT_EQ(ui::App().programFolder + ui::App().programFile, [] {
    wchar_t path[260] = {};
    GetModuleFileNameW(nullptr, path, 260);
    return std::wstring(path);
  }());
}

// Both recorders append here in the order the events come. A test clears it just before the
// stretch it measures.
std::vector<std::wstring> loadOrder;
bool RecordSize(ui::Form& form, UINT msg, WPARAM, LPARAM, LRESULT&) {
  if (msg == WM_SIZE) loadOrder.push_back(form.name + L":size");
  return false;
}
void RecordLoad(ui::Form& form) { loadOrder.push_back(form.name + L":load"); }

// Without a parent the form is a captioned popup, with one a child window. The size is in unscaled
// units, so the window on screen is ScaleX(200) wide.
ui::Form* MakeForm(const wchar_t* name, HWND parent = nullptr) {
  ui::FormSpec design;
  design.name = name;
  design.caption = name;
  design.width = 200;
  design.height = 100;
  design.style = parent ? WS_CHILD : WS_POPUP | WS_CAPTION;
  design.parent = parent;
  design.handler = RecordSize;
  design.onLoad = RecordLoad;
  return ui::CreateForm(design);
}

TEST(Forms, ClassNameSizeAndDeferredLoadInPostingOrder) {
  loadOrder.clear();
  ui::Form* main = MakeForm(L"Form1");
  ASSERT_NE(main, nullptr);
  ui::Form* page = MakeForm(L"Form2", main->hwnd);
  ASSERT_NE(page, nullptr);
  wchar_t cls[64] = {};
  GetClassNameW(main->hwnd, cls, 64);
  // The window class is a fixed prefix followed by the form's name, so each form name has a class
  // of its own.
  EXPECT_STREQ(cls, L"VorlinQuillo安装器_Form1");
  RECT rc{};
  GetWindowRect(main->hwnd, &rc);
  EXPECT_EQ(rc.right - rc.left, ui::ScaleX(200));

  // The page is posted first although it was made second, so the expected order can only come from
  // the order of posting.
  ui::PostDeferredLoad(*page);
  ui::PostDeferredLoad(*main);
  // Nothing has been dispatched since the two posts, so this drops only what creating the windows
  // recorded. Each load step then adds a size and a load entry, four in all.
  loadOrder.clear();
  EXPECT_TRUE(PumpUntil([] { return loadOrder.size() >= 4; })) << loadOrder.size();
  std::vector<std::wstring> expected = {L"Form2:size", L"Form2:load", L"Form1:size", L"Form1:load"};
  EXPECT_EQ(loadOrder, expected);

  // A message with the load number but another tag is not the deferred load step, nor is the
  // step posted again: by the time a new form's load posted after them has run, they have been
  // handled and did nothing.
  ui::Form* later = MakeForm(L"Form3", main->hwnd);
  ASSERT_NE(later, nullptr);
  loadOrder.clear();  // its creation's own WM_SIZE
  PostMessageW(main->hwnd, ui::kMsgDeferredLoad, 0, 0);
  ui::PostDeferredLoad(*page);
  ui::PostDeferredLoad(*later);
  EXPECT_TRUE(PumpUntil([] { return loadOrder.size() >= 2; }));
  EXPECT_EQ(loadOrder, (std::vector<std::wstring>{L"Form3:size", L"Form3:load"}));
  DestroyWindow(main->hwnd);
  // Destroying the main window destroys its child as well, and the child's form must then no
  // longer be found by its handle.
  EXPECT_EQ(ui::FormFromWindow(page->hwnd), nullptr);
}

TEST(Forms, ModalShowReturnsWhenTheWindowIsGoneAndReenablesTheOwner) {
  ui::Form* owner = MakeForm(L"Owner");
  ui::FormSpec design;
  design.name = L"Modal";
  design.width = design.height = 100;
  design.style = WS_POPUP | WS_CAPTION;
  ui::Form* modal = ui::CreateForm(design);
  ASSERT_NE(modal, nullptr);
  // For a top-level window this index sets the owner, not a parent. It gives the modal form the
  // owner whose enabled state is checked below.
  SetWindowLongPtrW(modal->hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner->hwnd));
  // The handle is copied so that neither the closing thread nor the check after ShowModal has to
  // read the form once its window is gone.
  HWND modalWindow = modal->hwnd;
  // ShowModal holds this thread until the window goes, so the close has to come from another one.
  std::thread closer([modalWindow] {
    Sleep(100);
    PostMessageW(modalWindow, WM_CLOSE, 0, 0);
  });
  ui::ShowModal(*modal, SW_SHOWNORMAL);
  closer.join();
  EXPECT_FALSE(IsWindow(modalWindow));
  EXPECT_TRUE(IsWindowEnabled(owner->hwnd));
  DestroyWindow(owner->hwnd);
}

std::wstring replyText;
LRESULT CALLBACK ReplyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_COPYDATA) {
    auto* data = reinterpret_cast<COPYDATASTRUCT*>(l);
    // The sender's block is valid only during this message, so the text is copied. Its length
    // comes from cbData, which counts bytes: the eight characters expected below are 16 bytes.
    replyText.assign(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
    return 1;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(DrawnControls, CaptionChangeRepaintsShortlyAfterAndAnswersQueries) {
  ui::Form* form = MakeForm(L"Drawn");
  ui::Drawn* frame = ui::AddFrame(*form, 108, 10, 10, 100, 60, L"选择草图版本", L"Microsoft YaHei,9,0");
  ShowWindow(form->hwnd, SW_SHOW);
  // Paints whatever showing the window left pending, so that a dirty region seen later can only
  // come from the caption change.
  UpdateWindow(form->hwnd);
  RECT dirty{};
  EXPECT_FALSE(GetUpdateRect(form->hwnd, &dirty, FALSE));
  ui::SetDrawnCaption(*frame, L"请先安装草图大师");
  EXPECT_EQ(frame->caption, L"请先安装草图大师");
  EXPECT_FALSE(GetUpdateRect(form->hwnd, &dirty, FALSE));  // not at once: 25 ms later
  MSG msg;
  DWORD end = GetTickCount() + 500;
  bool timerCame = false;
  // The signed difference keeps the deadline right when the tick count wraps.
  while (!timerCame && static_cast<LONG>(end - GetTickCount()) > 0) {
    // Only this form's timer messages are taken. Dispatching everything would also handle
    // WM_PAINT, which would empty the update region before it is checked below.
    if (PeekMessageW(&msg, form->hwnd, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      DispatchMessageW(&msg);
      timerCame = true;
    }
    Sleep(1);
  }
  EXPECT_TRUE(timerCame);
  EXPECT_TRUE(GetUpdateRect(form->hwnd, &dirty, FALSE));

  // A drawn caption can be read from outside through WM_COPYDATA.
  WNDCLASSW wc{};
  wc.lpfnWndProc = ReplyProc;
  wc.lpszClassName = L"KitTestReply";
  RegisterClassW(&wc);
  // A message-only window is never shown but can still be sent messages, which is all the reply
  // needs.
  HWND reply = CreateWindowW(L"KitTestReply", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  EXPECT_EQ(SendMessageW(form->hwnd, ui::kMsgQueryDrawnCaption, 108, reinterpret_cast<LPARAM>(reply)), 1);
  // WM_COPYDATA is sent, not posted, so the text is already here without any pumping.
  EXPECT_EQ(replyText, L"请先安装草图大师");
  DestroyWindow(reply);
  DestroyWindow(form->hwnd);
}

TEST(Tooltips, ReplacedClearedAndSplitAtCrLf) {
  ui::Form* form = MakeForm(L"Tips");
  HWND list = ui::AddControl(*form, {L"LISTBOX", 110, L"", 0, 0, 100, 100, WS_CHILD | WS_VISIBLE});
  ASSERT_NE(list, nullptr);
  ui::SetTooltip(list, L"第一");
  EXPECT_EQ(ui::TooltipText(list), L"第一");
  ui::SetTooltip(list, L"标题\r\n正文");
  // Only the part after the CR LF comes back as the tooltip's text.
  EXPECT_EQ(ui::TooltipText(list), L"正文");
  ui::SetTooltip(list, L"");
  EXPECT_EQ(ui::TooltipText(list), L"");
  DestroyWindow(form->hwnd);
}

TEST(Controls, SelectedListTextIsEmptyWithoutSelection) {
  ui::Form* form = MakeForm(L"Lists");
  HWND list = ui::AddControl(*form, {L"LISTBOX", 110, L"", 0, 0, 100, 100, WS_CHILD | WS_VISIBLE | LBS_SORT});
  EXPECT_EQ(ui::ListBox(list).SelectedText(), L"");
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"SketchUp 2022"));
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"SketchUp 2021"));
  // Adding items selects none of them, so the text must still be empty.
  EXPECT_EQ(ui::ListBox(list).SelectedText(), L"");
  // The list sorts, so index 0 is the 2021 entry although it was added second.
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  EXPECT_EQ(ui::ListBox(list).SelectedText(), L"SketchUp 2021");
  HWND bar = ui::AddControl(*form, {L"PROGRESSBAR", 107, L"", 0, 0, 100, 20, WS_CHILD});
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 0);
  // With FALSE the message returns the upper limit of the range.
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
  DestroyWindow(form->hwnd);
}

TEST(IconGroup, ClickOnItemNotifiesParentWithTheItemIndexAndSpaceWithTheFirst) {
  static int notified = -1;
  struct Handler {
    static bool Proc(ui::Form&, UINT msg, WPARAM wp, LPARAM lp, LRESULT&) {
      if (msg == WM_NOTIFY && wp == 102) notified = static_cast<int>(reinterpret_cast<NMHDR*>(lp)->code);
      return false;
    }
  };
  ui::FormSpec design;
  design.name = L"Icons";
  design.width = design.height = 100;
  design.style = WS_POPUP;
  design.handler = Handler::Proc;
  ui::Form* form = ui::CreateForm(design);
  HWND group = ui::AddControl(*form, {ui::kIconGroupClass, 102, L"", 0, 0, 72, 36, WS_CHILD | WS_VISIBLE});
  ASSERT_NE(group, nullptr);
  ui::AddIconGroupItem(group, L"第一项", IDI_APPLICATION);
  ui::AddIconGroupItem(group, L"第二项", IDI_APPLICATION);
  int side = ui::ScaleY(36);
  SendMessageW(group, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(side + side / 2, side / 2));
  SendMessageW(group, WM_LBUTTONUP, 0, MAKELPARAM(side + side / 2, side / 2));
  EXPECT_EQ(notified, 1);
  SendMessageW(group, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(side / 2, side / 2));
  SendMessageW(group, WM_LBUTTONUP, 0, MAKELPARAM(side / 2, side / 2));
  EXPECT_EQ(notified, 0);

  // Space presses the first item once per press of the key: its repeats, held down, press nothing.
  const LPARAM spaceScan = static_cast<LPARAM>(MapVirtualKeyW(VK_SPACE, MAPVK_VK_TO_VSC)) << 16;
  notified = -1;
  SendMessageW(group, WM_CHAR, L' ', 1 | spaceScan | 1 << 30);
  EXPECT_EQ(notified, -1) << "a repeat pressed the item";
  SendMessageW(group, WM_CHAR, L' ', 1 | spaceScan);
  EXPECT_EQ(notified, 0);
  DestroyWindow(form->hwnd);
}

TEST(UiThread, WorkerWaitsForWorkDoneOnTheFormThread) {
  ui::Form* form = MakeForm(L"Worker");
  DWORD uiThread = GetCurrentThreadId();
  DWORD ranOn = 0;
  bool ran = false;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // This blocks the worker until the form's thread handles its messages, so the loop below must
    // pump before joining. Only done is polled while the worker runs; ran and ranOn are read after
    // the join and need no atomics.
    ran = ui::RunOnUiThread(form->hwnd, [&] { ranOn = GetCurrentThreadId(); });
    done = true;
  });
  for (DWORD end = GetTickCount() + 5000; !done && static_cast<LONG>(end - GetTickCount()) > 0;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(1);
  }
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, uiThread);
  HWND gone = form->hwnd;
  DestroyWindow(gone);
  // Starts true, so the false expected below must come from the call.
  bool ranAfter = true;
  // This thread only waits in join and pumps nothing, so for a destroyed window the call has to
  // give up by itself.
  std::thread late([&] { ranAfter = ui::RunOnUiThread(gone, [] {}); });
  late.join();
  EXPECT_FALSE(ranAfter);
}

}  // namespace
