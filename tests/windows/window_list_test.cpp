// The page's list of SketchUp windows, filled from real stand-in processes.
#include "windows/window_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui/tooltip.h"
#include "windows/page_fixture.h"
#include "windows/standin.h"

namespace wintest {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

constexpr int kRefresh = 103;

std::wstring LongTitle(size_t length) {
  std::wstring title;
  for (size_t i = 0; i < length; ++i) title += static_cast<wchar_t>(L'A' + i % 26);
  return title;
}

using WindowListTest = WindowPageTest;

TEST_F(WindowListTest, ListsTheVisibleWindowsOfEverySketchUpProcessInEnumerationOrder) {
  StandIn first(L"SketchUp.exe",
                L"--window --title \"模型 - SketchUp 2021\" --window --hidden --title Hidden --window --untitled "
                L"--window --long-title 300");
  StandIn second(L"sketchup.EXE", L"--window --title \"Second one\" --window --title \"Second two\"");
  StandIn viewer(L"SketchUpViewer.exe", L"--window --title Viewer");
  StandIn backup(L"SketchUp.exe.bak", L"--window --title Backup");
  ASSERT_TRUE(first.Started() && second.Started() && viewer.Started() && backup.Started());

  Click(kRefresh);

  // In the platform's enumeration order: from the top of the Z-order down, and each window the
  // stand-ins showed went on top of those before it.
  EXPECT_THAT(Handles(), ElementsAre(second.Window(1), second.Window(0), first.Window(3), first.Window(2), first.Window(0)));
  const std::vector<HWND> handles = Handles();
  const std::vector<std::wstring> texts = Texts();
  for (size_t i = 0; i < handles.size(); ++i) {
    std::wstring want = handles[i] == first.Window(0)   ? L"模型 - SketchUp 2021"
                        : handles[i] == first.Window(2) ? L""
                        : handles[i] == first.Window(3) ? LongTitle(255)
                        : handles[i] == second.Window(0) ? L"Second one"
                                                         : L"Second two";
    EXPECT_EQ(texts[i], want) << "item " << i;
  }
  EXPECT_EQ(Selection(), 0);
  EXPECT_EQ(FrameCaption(), L"选择操作窗口");
}

TEST_F(WindowListTest, AHiddenWindowIsListedOnceShownAndRefreshed) {
  StandIn sketchup(L"SketchUp.exe", L"--window --title Shown --window --hidden --title Later");
  ASSERT_TRUE(sketchup.Started());
  Click(kRefresh);
  EXPECT_THAT(Texts(), ElementsAre(L"Shown"));

  PostMessageW(sketchup.Window(1), kStandInShow, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(sketchup.Window(1)) != FALSE; }));
  EXPECT_THAT(Texts(), ElementsAre(L"Shown"));  // nothing changes before the refresh
  Click(kRefresh);
  EXPECT_THAT(Handles(), UnorderedElementsAreArray({sketchup.Window(0), sketchup.Window(1)}));
  EXPECT_EQ(Selection(), 0);
}

TEST_F(WindowListTest, TheTooltipFollowsTheUsersSelectionOnly) {
  StandIn sketchup(L"SketchUp.exe", L"--window --title \"Plan 平面\" --window --untitled --window --long-title 400");
  ASSERT_TRUE(sketchup.Started());
  Click(kRefresh);
  ASSERT_EQ(Texts().size(), 3u);
  // The refresh's own selection of item 0 leaves the list without a tooltip.
  EXPECT_EQ(TooltipTextOf(list_), std::nullopt);

  const std::vector<std::wstring> texts = Texts();
  EXPECT_THAT(texts, testing::UnorderedElementsAre(L"Plan 平面", L"", LongTitle(255)));
  for (int index : {2, 0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "selected item " << index);
    SelectAsUser(index);
    if (texts[index].empty()) {
      EXPECT_EQ(TooltipTextOf(list_), std::nullopt);
      EXPECT_EQ(ui::TooltipText(list_), L"");
    } else {
      EXPECT_EQ(TooltipTextOf(list_), texts[index]);
    }
  }
  // A refresh selects item 0 again but keeps the tooltip of the user's last pick.
  Click(kRefresh);
  EXPECT_EQ(Selection(), 0);
  EXPECT_EQ(TooltipTextOf(list_), texts[2]);
}

TEST_F(WindowListTest, TheFrameTellsWhetherSketchUpRuns) {
  // The deferred load ran in SetUp, in a prefix without SketchUp.
  EXPECT_EQ(FrameCaption(), L"无可操作窗口");
  EXPECT_THAT(Texts(), IsEmpty());
  EXPECT_EQ(Selection(), -1);
  {
    StandIn viewer(L"SketchUpViewer.exe", L"--window --title Viewer");
    ASSERT_TRUE(viewer.Started());
    Click(kRefresh);
    EXPECT_EQ(FrameCaption(), L"无可操作窗口");
    EXPECT_THAT(Texts(), IsEmpty());
  }
  {
    StandIn hiddenOnly(L"SketchUp.exe", L"--window --hidden");
    ASSERT_TRUE(hiddenOnly.Started());
    Click(kRefresh);
    EXPECT_EQ(FrameCaption(), L"选择操作窗口");
    EXPECT_THAT(Texts(), IsEmpty());
    EXPECT_EQ(Selection(), -1);
  }
  {
    StandIn sketchup(L"SketchUp.exe", L"--window --title Model");
    ASSERT_TRUE(sketchup.Started());
    Click(kRefresh);
    EXPECT_EQ(FrameCaption(), L"选择操作窗口");
    EXPECT_THAT(Texts(), ElementsAre(L"Model"));
    sketchup.Kill();
    Click(kRefresh);
    EXPECT_EQ(FrameCaption(), L"无可操作窗口");
    EXPECT_THAT(Texts(), IsEmpty());
    EXPECT_EQ(Selection(), -1);
  }
}

TEST_F(WindowListTest, TheEnumerationStepListsAVisibleWindowOfAListedProcessOnce) {
  StandIn sketchup(L"SketchUp.exe", L"--window --title One --window --hidden --title Two");
  ASSERT_TRUE(sketchup.Started());
  // The same id twice in the list still adds the window once; hidden windows and windows of
  // other processes are passed over; every call asks to go on.
  WindowSearch search;
  search.processIds = {GetCurrentProcessId(), sketchup.Id(), sketchup.Id()};
  EXPECT_TRUE(AddSketchUpWindow(sketchup.Window(0), reinterpret_cast<LPARAM>(&search)));
  EXPECT_TRUE(AddSketchUpWindow(sketchup.Window(1), reinterpret_cast<LPARAM>(&search)));
  WindowSearch others;
  others.processIds = {sketchup.Id() + 4};
  EXPECT_TRUE(AddSketchUpWindow(sketchup.Window(0), reinterpret_cast<LPARAM>(&others)));
  ASSERT_EQ(search.found.size(), 1u);
  EXPECT_EQ(search.found[0].title, L"One");
  EXPECT_EQ(search.found[0].window, sketchup.Window(0));
  EXPECT_TRUE(others.found.empty());
}

}  // namespace
}  // namespace wintest
