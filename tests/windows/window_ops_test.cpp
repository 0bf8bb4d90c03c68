// The page's operations on a stand-in SketchUp window, each read back from the platform.
#include "windows/window_ops.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "windows/page_fixture.h"
#include "windows/standin.h"

namespace wintest {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr int kRefresh = 103;
// The Command2 buttons by index: reset, pin, unpin, disable, enable, shake, close.
constexpr int kOperationButtons[] = {104, 107, 108, 109, 110, 111, 112};

// Screen coordinates; right and bottom lie just outside the window, so right - left is the full
// width.
RECT RectOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

bool IsTopmost(HWND window) { return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

using WindowOpsTest = WindowPageTest;

TEST_F(WindowOpsTest, EveryOperationWithoutASelectionAsksForOne) {
  StandIn sketchup(L"SketchUp.exe", L"--window --title Model");
  ASSERT_TRUE(sketchup.Started());
  // The empty list of the deferred load (no SketchUp then), then a filled list whose selection
  // the user has cleared.
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled ? "filled list, nothing selected" : "empty list");
    if (filled) {
      Click(kRefresh);
      ASSERT_EQ(Texts().size(), 1u);
      // Index -1 clears the selection. The list box sends its parent no LBN_SELCHANGE for a
      // selection set by message, so the page is not told and has to find the missing selection
      // when a button is clicked.
      SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    for (int button : kOperationButtons) {
      // The box is modal and Click() returns only after it is closed, so the answering thread has
      // to exist before the click. A new answerer for each button keeps the count of boxes per
      // button.
      BoxAnswerer answerer(GetCurrentProcessId());
      Click(button);
      const std::vector<SeenBox> seen = answerer.Seen();
      ASSERT_EQ(seen.size(), 1u) << "button " << button;
      EXPECT_EQ(seen[0].text, L"请选中要操作的窗口再操作！");
      EXPECT_EQ(seen[0].caption, L"VorlinQuillo安装器");
      EXPECT_EQ(seen[0].owner, main_);  // the page is a child: its top-level window owns the box
      EXPECT_THAT(seen[0].visibleButtons, ElementsAre(IDOK));
    }
  }
  EXPECT_TRUE(IsWindowEnabled(sketchup.Window(0)));
  EXPECT_FALSE(IsTopmost(sketchup.Window(0)));
  EXPECT_EQ(RectOf(sketchup.Window(0)).left, 100);

  // Refreshing says nothing and refills the list.
  SendMessageW(list_, LB_RESETCONTENT, 0, 0);
  BoxAnswerer answerer(GetCurrentProcessId());
  Click(kRefresh);
  EXPECT_THAT(answerer.Seen(), IsEmpty());
  EXPECT_THAT(Texts(), ElementsAre(L"Model"));
}

TEST_F(WindowOpsTest, AWindowGoneSinceTheRefreshIsReportedToTheMainWindowAndStaysListed) {
  StandIn sketchup(L"SketchUp.exe", L"--window --title Gone --window --title Staying");
  ASSERT_TRUE(sketchup.Started());
  Click(kRefresh);
  ASSERT_EQ(Texts().size(), 2u);
  HWND gone = sketchup.Window(0);
  // The list follows the Z-order rather than the order of creation, so the entry is looked up by
  // its handle.
  const int index = Handles()[0] == gone ? 0 : 1;
  SelectAsUser(index);
  // Closing the window directly, not through the page, is what leaves a stale entry in the list.
  // Posting returns at once, so the test waits until the handle is dead before it clicks.
  PostMessageW(gone, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(gone); }));

  for (int button : kOperationButtons) {
    BoxAnswerer answerer(GetCurrentProcessId());
    Click(button);
    const std::vector<SeenBox> seen = answerer.Seen();
    ASSERT_EQ(seen.size(), 1u) << "button " << button;
    EXPECT_EQ(seen[0].text, L"窗口已被销毁，请刷新列表后再操作！");
    EXPECT_EQ(seen[0].caption, L"VorlinQuillo安装器");
    EXPECT_EQ(seen[0].owner, main_);
    EXPECT_THAT(seen[0].visibleButtons, ElementsAre(IDOK));
    EXPECT_EQ(Texts().size(), 2u) << "the stale entry stays until the user refreshes";
    // The selection has to survive each message, since the next button in the loop acts on the
    // same stale entry. This holds for the close button too, which does not refresh when the
    // window is already gone.
    EXPECT_EQ(Selection(), index);
  }
  Click(kRefresh);
  EXPECT_THAT(Texts(), ElementsAre(L"Staying"));
}

TEST_F(WindowOpsTest, ResetPositionMovesTheWindowToTheScreenOriginKeepingItsSize) {
  // The four numbers are x, y, width and height: after the move the window must span 0 to 800 and
  // 0 to 600.
  StandIn sketchup(L"SketchUp.exe", L"--window --rect 500 300 800 600");
  ASSERT_TRUE(sketchup.Started());
  Click(kRefresh);
  Click(104);
  const RECT rect = RectOf(sketchup.Window(0));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right - rect.left, 800);
  EXPECT_EQ(rect.bottom - rect.top, 600);
}

TEST_F(WindowOpsTest, PinAndUnpinOnTop) {
  StandIn sketchup(L"SketchUp.exe", L"--window --rect 200 150 400 300");
  ASSERT_TRUE(sketchup.Started());
  HWND window = sketchup.Window(0);
  Click(kRefresh);
  ASSERT_FALSE(IsTopmost(window));
  Click(107);
  EXPECT_TRUE(IsTopmost(window));
  // A second pin must leave the window on top; a button that toggled would take it down here.
  Click(107);
  EXPECT_TRUE(IsTopmost(window));
  Click(108);
  EXPECT_FALSE(IsTopmost(window));
  // Z-order only: neither moves nor resizes.
  const RECT rect = RectOf(window);
  EXPECT_EQ(rect.left, 200);
  EXPECT_EQ(rect.top, 150);
  EXPECT_EQ(rect.right - rect.left, 400);
  EXPECT_EQ(rect.bottom - rect.top, 300);
}

TEST_F(WindowOpsTest, DisableAndEnable) {
  StandIn sketchup(L"SketchUp.exe", L"--window");
  ASSERT_TRUE(sketchup.Started());
  HWND window = sketchup.Window(0);
  Click(kRefresh);
  Click(110);  // enabling an enabled window changes nothing
  EXPECT_TRUE(IsWindowEnabled(window));
  Click(109);
  EXPECT_FALSE(IsWindowEnabled(window));
  // Disabling is a state and not a count: after two disables, the single enable below has to be
  // enough.
  Click(109);
  EXPECT_FALSE(IsWindowEnabled(window));
  Click(110);
  EXPECT_TRUE(IsWindowEnabled(window));
}

TEST_F(WindowOpsTest, TheShakeGoesOutAndBackTwentyTimesAndEndsWhereItBegan) {
  const std::wstring record = TempPath(L"positions");
  StandIn sketchup(L"SketchUp.exe", L"--window --rect 100 100 300 200 --record \"" + record + L"\"");
  ASSERT_TRUE(sketchup.Started());
  Click(kRefresh);
  // The shake is finished when Click() returns, so the record can be read straight away.
  Click(111);
  std::vector<POINT> expected;
  for (int round = 0; round < 20; ++round) {
    // Even rounds go down and right, odd rounds up and left. Round 0 gives (115,115) then
    // (100,100), round 1 gives (85,85) then (100,100), which makes 40 moves over the 20 rounds.
    const int d = round % 2 == 0 ? 15 : -15;
    expected.push_back({100 + d, 100 + d});
    expected.push_back({100, 100});
  }
  const std::vector<POINT> moves = ReadPositions(record);
  // Equal sizes rule out a missing or extra move and keep the index into expected in range below.
  ASSERT_EQ(moves.size(), expected.size());
  for (size_t i = 0; i < moves.size(); ++i) {
    EXPECT_EQ(moves[i].x, expected[i].x) << "move " << i;
    EXPECT_EQ(moves[i].y, expected[i].y) << "move " << i;
  }
  const RECT rect = RectOf(sketchup.Window(0));
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 100);
  EXPECT_EQ(rect.right - rect.left, 300);
  DeleteFileW(record.c_str());
}

TEST_F(WindowOpsTest, CloseRemovesAClosedWindowAndKeepsARefusingOne) {
  StandIn sketchup(L"SketchUp.exe", L"--window --title Closes --window --title Refuses --ignore-close");
  ASSERT_TRUE(sketchup.Started());
  Click(kRefresh);
  ASSERT_EQ(Texts().size(), 2u);
  for (const wchar_t* title : {L"Closes", L"Refuses"}) {
    const std::vector<std::wstring> texts = Texts();
    // Looked up anew in each round because closing refreshes the list: once the first window is
    // gone, the refusing one is at index 0 whatever its place was before. A title that is not
    // found gives texts.size(), which the assertion below catches.
    const int index = static_cast<int>(std::find(texts.begin(), texts.end(), title) - texts.begin());
    ASSERT_LT(index, static_cast<int>(texts.size())) << "no entry " << title;
    SelectAsUser(index);
    Click(112);
  }
  EXPECT_FALSE(IsWindow(sketchup.Window(0)));
  EXPECT_TRUE(IsWindow(sketchup.Window(1)));
  EXPECT_THAT(Texts(), ElementsAre(L"Refuses"));
  EXPECT_EQ(Selection(), 0);
}

TEST_F(WindowOpsTest, CommandsOfOtherIdsDoNothing) {
  StandIn sketchup(L"SketchUp.exe", L"--window --rect 120 130 300 200");
  ASSERT_TRUE(sketchup.Started());
  HWND window = sketchup.Window(0);
  Click(kRefresh);
  BoxAnswerer answerer(GetCurrentProcessId());
  // These ids lie outside the operation buttons, and a window is selected, so an id wrongly taken
  // for an operation would show in the state checks below or as a message box.
  for (int id : {101, 113, 200}) SendMessageW(page_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(113, BN_CLICKED), 0);  // not even the missing selection is reported
  EXPECT_THAT(answerer.Seen(), IsEmpty());
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(IsWindowEnabled(window));
  EXPECT_FALSE(IsTopmost(window));
  EXPECT_EQ(RectOf(window).left, 120);
}

}  // namespace
}  // namespace wintest
