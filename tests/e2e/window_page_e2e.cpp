// The window-operations page driven from outside as a user drives it: the tab "窗口管理" chosen by
// a click, stand-in SketchUp processes, list items and buttons clicked, and what each operation did
// read back from the stand-in's windows.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "driver/driver.h"
#include "windows/standin.h"

namespace driver {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

const wchar_t kTitle[] = L"VorlinQuillo安装器";
const wchar_t kMainClass[] = L"VorlinQuillo安装器_Form1";
const wchar_t kPageClass[] = L"VorlinQuillo安装器_Form4";
const wchar_t kChooseWindow[] = L"选择操作窗口";
const wchar_t kNoWindows[] = L"无可操作窗口";
const wchar_t kSelectFirst[] = L"请选中要操作的窗口再操作！";
const wchar_t kWindowGone[] = L"窗口已被销毁，请刷新列表后再操作！";
constexpr int kTabControlId = 102, kStatusId = 103, kWindowTab = 2;
constexpr int kListId = 102, kFrameId = 105;
constexpr int kRefreshId = 103, kResetId = 104, kPinId = 107, kUnpinId = 108, kDisableId = 109, kEnableId = 110,
              kShakeId = 111, kCloseId = 112;
// The platform takes a window for hung after about 5 s without messages; the program may wait
// that long for a SketchUp that stops answering, and no longer.
constexpr DWORD kResponsiveMs = 12000;

// The stand-in SketchUp.exe processes and their position records, shared with the in-process tests.
using wintest::ReadPositions;

struct StandIn : wintest::StandIn {
  explicit StandIn(const std::wstring& windowOptions) : wintest::StandIn(L"SketchUp.exe", windowOptions) {}
};

bool IsTopmost(HWND window) { return (ExStyle(window) & WS_EX_TOPMOST) != 0; }

// Whether the thread of the window holds the mouse capture, as a list box does between the press
// and the release of a click.
bool ThreadHoldsCapture(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndCapture != nullptr;
}

class WindowPageE2E : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!program_.IsRunning()) return;
    PostMessageW(main_, WM_CLOSE, 0, 0);
    EXPECT_EQ(program_.WaitForExit(), std::optional<DWORD>(0));
  }

  // Starts the program, waits for its load steps (the main window's runs last, when the date
  // shows in the status bar) and opens the window page by clicking its tab.
  void StartAndOpenPage() {
    program_ = StartProgram(ProgramPath());
    ASSERT_TRUE(program_.Started()) << "cannot start " << ProgramPath();
    main_ = WaitForTopWindow(kMainClass, kTitle, program_.Id());
    ASSERT_NE(main_, nullptr) << "no main window";
    HWND tabs = ChildById(main_, kTabControlId), status = ChildById(main_, kStatusId);
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !StatusPanelText(status, 4).empty(); })) << "the load steps never ran";
    page_ = WaitForPage(tabs, kPageClass);
    ASSERT_NE(page_, nullptr);
    list_ = ChildById(page_, kListId);
    ASSERT_NE(list_, nullptr);
    ASSERT_EQ(TabText(tabs, kWindowTab), L"窗口管理");
    ASSERT_TRUE(ClickTab(tabs, kWindowTab));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(page_); })) << "the tab did not show the page";
  }

  void Click(int buttonId) {
    HWND button = ChildById(page_, buttonId);
    ASSERT_NE(button, nullptr) << "no button " << buttonId;
    ASSERT_TRUE(ClickAt(button, CenterOf(ClientRect(button))));
  }

  // Clicks the item and waits until the list box has taken the whole click.
  void SelectItem(int index) {
    ASSERT_TRUE(ClickListItem(list_, index));
    ASSERT_TRUE(WaitUntil([&] { return ListSelection(list_) == index && !ThreadHoldsCapture(list_); }))
        << "item " << index << " not selected";
  }

  int IndexOf(HWND window) const {
    for (int i = 0, n = ListCount(list_); i < n; ++i)
      if (reinterpret_cast<HWND>(ListItemData(list_, i)) == window) return i;
    return -1;
  }

  std::vector<HWND> ListedWindows() const {
    std::vector<HWND> windows;
    for (int i = 0, n = ListCount(list_); i < n; ++i) windows.push_back(reinterpret_cast<HWND>(ListItemData(list_, i)));
    return windows;
  }

  std::optional<std::wstring> FrameCaption() const { return DrawnCaption(page_, kFrameId); }

  // Waits for the program's message box and checks it is the program's one-button message,
  // owned by the main window; answers it and returns its text.
  std::wstring AnswerMessage() {
    HWND box = WaitForMessageBox(program_.Id());
    if (!box) {
      ADD_FAILURE() << "no message box";
      return {};
    }
    MessageBoxContent content = ReadMessageBox(box);
    EXPECT_EQ(content.caption, kTitle);
    EXPECT_EQ(GetWindow(box, GW_OWNER), main_);
    std::vector<int> buttons;
    for (const MessageBoxButton& button : content.buttons) buttons.push_back(button.id);
    EXPECT_THAT(buttons, ElementsAre(IDOK));
    EXPECT_TRUE(AnswerMessageBox(box, IDOK));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    return content.text;
  }

  Program program_;
  HWND main_ = nullptr, page_ = nullptr, list_ = nullptr;
};

TEST_F(WindowPageE2E, ListsTheWindowsOfTheSketchUpProcessesRunningAtStartAndTheTooltipFollowsClicks) {
  // Placed to the left of the centred main window, so that the picture of the page shows it whole.
  StandIn first(L"--window --title \"SketchUp 2021 - 未命名\" --rect 10 10 380 220 "
                L"--window --title \"组件 - SketchUp\" --rect 20 250 300 200 "
                L"--window --hidden --title \"隐藏的窗口\"");
  StandIn second(L"--window --title \"Untitled - SketchUp Pro 2022\" --rect 30 480 380 220 "
                 L"--window --title \"Outliner 大纲\" --rect 40 560 300 200");
  ASSERT_TRUE(first.Started() && second.Started());
  ASSERT_NO_FATAL_FAILURE(StartAndOpenPage());

  EXPECT_THAT(ListedWindows(),
              UnorderedElementsAre(first.Window(0), first.Window(1), second.Window(0), second.Window(1)));
  EXPECT_THAT(ListItems(list_), UnorderedElementsAre(L"SketchUp 2021 - 未命名", L"组件 - SketchUp",
                                                     L"Untitled - SketchUp Pro 2022", L"Outliner 大纲"));
  for (int i = 0, n = ListCount(list_); i < n; ++i)
    EXPECT_EQ(ListItemText(list_, i), WindowText(reinterpret_cast<HWND>(ListItemData(list_, i)))) << "item " << i;
  EXPECT_EQ(ListSelection(list_), 0);
  EXPECT_EQ(FrameCaption(), std::optional<std::wstring>(kChooseWindow));
  EXPECT_EQ(TooltipTextOf(list_), std::nullopt) << "the program's own selection sets no tooltip";

  std::wstring folder = ScreenshotFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(SaveScreenshot(main_, folder + L"window-page.png"));

  for (int index : {2, 0}) {
    SCOPED_TRACE(testing::Message() << "clicked item " << index);
    ASSERT_NO_FATAL_FAILURE(SelectItem(index));
    EXPECT_TRUE(WaitUntil([&] { return TooltipTextOf(list_) == ListItemText(list_, index); }))
        << "tooltip: " << testing::PrintToString(TooltipTextOf(list_));
  }
}

TEST_F(WindowPageE2E, WithoutSketchUpTheListIsEmptyUntilOneStartsAndIsRefreshed) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpenPage());
  EXPECT_EQ(ListCount(list_), 0);
  EXPECT_EQ(ListSelection(list_), -1);
  EXPECT_EQ(FrameCaption(), std::optional<std::wstring>(kNoWindows));
  for (int button : {kResetId, kCloseId}) {
    ASSERT_NO_FATAL_FAILURE(Click(button));
    EXPECT_EQ(AnswerMessage(), kSelectFirst) << "button " << button;
  }

  StandIn sketchup(L"--window --title \"SketchUp 2022 - 新建模型\"");
  ASSERT_TRUE(sketchup.Started());
  ASSERT_NO_FATAL_FAILURE(Click(kRefreshId));
  ASSERT_TRUE(WaitUntil([&] { return ListCount(list_) == 1; })) << "the refresh did not list the new SketchUp";
  EXPECT_THAT(ListedWindows(), ElementsAre(sketchup.Window(0)));
  EXPECT_THAT(ListItems(list_), ElementsAre(L"SketchUp 2022 - 新建模型"));
  EXPECT_EQ(ListSelection(list_), 0);
  EXPECT_EQ(FrameCaption(), std::optional<std::wstring>(kChooseWindow));
  EXPECT_THAT(MessageBoxes(program_.Id()), IsEmpty()) << "refreshing says nothing";
}

// Each operation on the clicked entry; the other window, listed first, is left alone.
TEST_F(WindowPageE2E, OperationsActOnTheClickedWindow) {
  const std::wstring record = wintest::TempPath(L"positions");
  StandIn sketchup(L"--window --title Bystander --rect 40 40 300 200 "
                   L"--window --title \"SketchUp 2021 - 卧室\" --rect 500 300 640 480 --record \"" + record + L"\"");
  ASSERT_TRUE(sketchup.Started());
  HWND target = sketchup.Window(1), other = sketchup.Window(0);
  ASSERT_NO_FATAL_FAILURE(StartAndOpenPage());
  const int index = IndexOf(target);
  ASSERT_GE(index, 0) << "the window is not listed";
  ASSERT_NO_FATAL_FAILURE(SelectItem(index));
  ASSERT_THAT(ReadPositions(record), IsEmpty());

  // The shake: 20 times out and back, 15 pixels right and down, then left and up.
  ASSERT_NO_FATAL_FAILURE(Click(kShakeId));
  ASSERT_TRUE(WaitUntil([&] { return ReadPositions(record).size() >= 40; })) << "the window was not shaken";
  // The shake is over once the program has handled the click; no further moves may follow.
  ASSERT_TRUE(WaitForPostedInputHandled(page_, kFrameId));
  std::vector<POINT> moves = ReadPositions(record);
  ASSERT_EQ(moves.size(), 40u);
  for (size_t i = 0; i < moves.size(); ++i) {
    const int d = i % 2 == 1 ? 0 : (i / 2) % 2 == 0 ? 15 : -15;
    EXPECT_EQ(moves[i].x, 500 + d) << "move " << i;
    EXPECT_EQ(moves[i].y, 300 + d) << "move " << i;
  }
  RECT rect = WindowRect(target);
  EXPECT_EQ(rect.left, 500);
  EXPECT_EQ(rect.top, 300);

  ASSERT_NO_FATAL_FAILURE(Click(kResetId));
  EXPECT_TRUE(WaitUntil([&] { return WindowRect(target).left == 0 && WindowRect(target).top == 0; }))
      << "not moved to the screen origin";
  rect = WindowRect(target);
  EXPECT_EQ(Width(rect), 640);
  EXPECT_EQ(Height(rect), 480);

  ASSERT_NO_FATAL_FAILURE(Click(kPinId));
  EXPECT_TRUE(WaitUntil([&] { return IsTopmost(target); })) << "not pinned on top";
  ASSERT_NO_FATAL_FAILURE(Click(kUnpinId));
  EXPECT_TRUE(WaitUntil([&] { return !IsTopmost(target); })) << "still on top";

  ASSERT_NO_FATAL_FAILURE(Click(kDisableId));
  EXPECT_TRUE(WaitUntil([&] { return !IsEnabled(target); })) << "not disabled";
  ASSERT_NO_FATAL_FAILURE(Click(kEnableId));
  EXPECT_TRUE(WaitUntil([&] { return IsEnabled(target); })) << "still disabled";

  rect = WindowRect(other);
  EXPECT_EQ(rect.left, 40);
  EXPECT_EQ(rect.top, 40);
  EXPECT_FALSE(IsTopmost(other));
  EXPECT_TRUE(IsEnabled(other));
  EXPECT_THAT(MessageBoxes(program_.Id()), IsEmpty());
  RemovePath(record);
}

TEST_F(WindowPageE2E, CloseRemovesAClosedWindowAndKeepsOneThatRefuses) {
  StandIn sketchup(L"--window --title \"材质 - SketchUp\" --window --title Refuses --ignore-close");
  ASSERT_TRUE(sketchup.Started());
  HWND closes = sketchup.Window(0), refuses = sketchup.Window(1);
  ASSERT_NO_FATAL_FAILURE(StartAndOpenPage());
  ASSERT_EQ(ListCount(list_), 2);

  ASSERT_NO_FATAL_FAILURE(SelectItem(IndexOf(closes)));
  ASSERT_NO_FATAL_FAILURE(Click(kCloseId));
  EXPECT_TRUE(WaitUntil([&] { return ListedWindows() == std::vector<HWND>{refuses}; }))
      << "the closed window is still listed";
  EXPECT_FALSE(IsWindow(closes));
  EXPECT_EQ(ListSelection(list_), 0);

  ASSERT_NO_FATAL_FAILURE(Click(kCloseId));
  // The program takes clicks in order: once the disabling after it is seen, the close is done.
  ASSERT_NO_FATAL_FAILURE(Click(kDisableId));
  ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(refuses); }));
  EXPECT_TRUE(IsWindow(refuses));
  EXPECT_THAT(ListItems(list_), ElementsAre(L"Refuses"));
  EXPECT_THAT(ListedWindows(), ElementsAre(refuses));
  EXPECT_THAT(MessageBoxes(program_.Id()), IsEmpty());
}

TEST_F(WindowPageE2E, AHungSketchUpDoesNotFreezeTheProgram) {
  StandIn sketchup(L"--window --title \"SketchUp 2023 - 无响应\"");
  ASSERT_TRUE(sketchup.Started());
  ASSERT_NO_FATAL_FAILURE(StartAndOpenPage());
  ASSERT_THAT(ListedWindows(), ElementsAre(sketchup.Window(0)));
  // SketchUp stops taking messages now, not after a time that a fast start could beat.
  PostMessageW(sketchup.Window(0), WM_APP + 1, 0, 0);
  ASSERT_TRUE(WaitUntil([&] {
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(sketchup.Window(0), WM_NULL, 0, 0, SMTO_NORMAL, 100, &answer) == 0;
  }));

  ASSERT_NO_FATAL_FAILURE(Click(kCloseId));
  const DWORD clicked = GetTickCount();
  // The user goes on to another tab: the program takes that click only once the close has given
  // up on the hung window.
  HWND tabs = ChildById(main_, kTabControlId);
  ASSERT_TRUE(ClickTab(tabs, 0));
  // The wait's queries reach the program every few milliseconds as sent messages, which it takes
  // while it waits; they must not keep it from seeing that SketchUp hangs.
  EXPECT_TRUE(WaitUntil([&] { return TabSelection(tabs) == 0; }, kResponsiveMs, 5)) << "the tabs do not answer";
  const DWORD took = GetTickCount() - clicked;
  EXPECT_LT(took, kResponsiveMs) << "the program was frozen for " << took << " ms";
  std::printf("the program answered %lu ms after the close click\n", static_cast<unsigned long>(took));
  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, kDefaultTimeoutMs, &answer), 0)
      << "the main window does not answer";
  EXPECT_TRUE(IsWindow(sketchup.Window(0)));
  EXPECT_THAT(ListedWindows(), ElementsAre(sketchup.Window(0)));
  sketchup.Kill();
}

TEST_F(WindowPageE2E, AWindowClosedElsewhereIsReportedAndStaysListedUntilRefreshed) {
  StandIn sketchup(L"--window --title \"场景 - SketchUp\" --window --title Staying");
  ASSERT_TRUE(sketchup.Started());
  HWND gone = sketchup.Window(0), staying = sketchup.Window(1);
  ASSERT_NO_FATAL_FAILURE(StartAndOpenPage());
  const int index = IndexOf(gone);
  ASSERT_GE(index, 0);
  ASSERT_NO_FATAL_FAILURE(SelectItem(index));
  // The user closes it in SketchUp.
  PostMessageW(gone, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(gone); }));

  for (int button : {kPinId, kCloseId}) {
    ASSERT_NO_FATAL_FAILURE(Click(button));
    EXPECT_EQ(AnswerMessage(), kWindowGone) << "button " << button;
    EXPECT_EQ(ListCount(list_), 2) << "the entry went before the refresh";
    EXPECT_EQ(ListSelection(list_), index);
  }
  EXPECT_FALSE(IsTopmost(staying));

  ASSERT_NO_FATAL_FAILURE(Click(kRefreshId));
  EXPECT_TRUE(WaitUntil([&] { return ListedWindows() == std::vector<HWND>{staying}; }))
      << "the refresh kept the closed window";
  EXPECT_THAT(ListItems(list_), ElementsAre(L"Staying"));
}

}  // namespace
}  // namespace driver
