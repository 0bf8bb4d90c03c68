// Start-up and the main window, driven from outside: the single-instance refusal, the window's
// class, styles and size at two screen DPIs, the tabs and their pages, the status panels and the
// update-log link, and the exit code of every way out.
#include <windows.h>
#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "base/handles.h"
#include "driver/driver.h"
#include "settings.h"

namespace driver {
namespace {

using ::testing::ElementsAre;

const wchar_t kTitle[] = L"VorlinQuillo安装器";
const wchar_t kMainClass[] = L"VorlinQuillo安装器_Form1";
const wchar_t kAlreadyRunning[] = L"VorlinQuillo安装器已打开，请勿重复运行";
constexpr int kTabControlId = 102, kStatusId = 103;
constexpr int kInstallListId = 110, kMaintenanceListId = 105, kInstallFrameId = 108;
const wchar_t* const kPageClasses[] = {L"VorlinQuillo安装器_Form2", L"VorlinQuillo安装器_Form3",
                                       L"VorlinQuillo安装器_Form4"};

struct Running {
  Program program;
  HWND main = nullptr, tabs = nullptr, status = nullptr;
};

// Starts the program and waits until the main window has run its deferred load step, which is
// when the date shows in the last status panel, and for the pages under the other two tabs, which
// follow the first paint.
void StartLoaded(Running& run) {
  run.program = StartProgram(ProgramPath());
  ASSERT_TRUE(run.program.Started()) << "cannot start " << ProgramPath();
  run.main = WaitForTopWindow(kMainClass, kTitle, run.program.Id());
  ASSERT_NE(run.main, nullptr) << "no main window";
  run.tabs = ChildById(run.main, kTabControlId);
  run.status = ChildById(run.main, kStatusId);
  ASSERT_NE(run.tabs, nullptr);
  ASSERT_NE(run.status, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return !StatusPanelText(run.status, 4).empty(); })) << "the load step never ran";
  for (int i = 1; i < 3; ++i) ASSERT_NE(WaitForPage(run.tabs, kPageClasses[i]), nullptr) << "page " << i;
}

HWND Page(const Running& run, int index) {
  std::vector<HWND> pages = ChildrenByClass(run.tabs, kPageClasses[index]);
  return pages.size() == 1 ? pages[0] : nullptr;
}

std::vector<bool> VisiblePages(const Running& run) {
  return {IsShown(Page(run, 0)), IsShown(Page(run, 1)), IsShown(Page(run, 2))};
}

SYSTEMTIME Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now;
}

// Whether text reads day as yyyy-mm-dd: four digits, two, two, joined by hyphens.
bool ReadsAs(const std::wstring& text, const SYSTEMTIME& day) {
  if (text.size() != 10 || text[4] != L'-' || text[7] != L'-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < L'0' || text[i] > L'9') return false;
  return std::stoi(text.substr(0, 4)) == day.wYear && std::stoi(text.substr(5, 2)) == day.wMonth &&
         std::stoi(text.substr(8, 2)) == day.wDay;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

void ExpectExitCodeZero(Running& run) {
  std::optional<DWORD> code = run.program.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running";
  EXPECT_EQ(*code, 0u);
}

TEST(SingleInstance, SecondCopyIsRefusedWhileTheFirstRuns) {
  Running first;
  ASSERT_NO_FATAL_FAILURE(StartLoaded(first));
  ASSERT_TRUE(ClickTab(first.tabs, 1));
  ASSERT_TRUE(WaitUntil([&] { return IsShown(Page(first, 1)); }));
  // Minimised, so that a second copy that brought it to the front would show.
  PostMessageW(first.main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(first.main) != FALSE; }));

  Program second = StartProgram(ProgramPath());
  ASSERT_TRUE(second.Started());
  HWND box = WaitForMessageBox(second.Id());
  ASSERT_NE(box, nullptr) << "the second copy showed no message";
  MessageBoxContent content = ReadMessageBox(box);
  EXPECT_EQ(content.caption, kTitle);
  EXPECT_EQ(content.text, kAlreadyRunning);
  ASSERT_EQ(content.buttons.size(), 1u);
  EXPECT_EQ(content.buttons[0].id, IDOK);
  EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr) << "the message has no owner window";
  EXPECT_TRUE(TopWindows(second.Id(), kMainClass).empty()) << "the refused copy made a main window";
  EXPECT_TRUE(first.program.IsRunning());

  ASSERT_TRUE(AnswerMessageBox(box, IDOK));
  EXPECT_EQ(second.WaitForExit(), std::optional<DWORD>(0));
  // The first copy goes on as it was: still minimised, with the tab the user had chosen, once it
  // has handled whatever the second copy may have posted it.
  ASSERT_TRUE(WaitForPostedInputHandled(Page(first, 0), kInstallFrameId));
  EXPECT_TRUE(first.program.IsRunning());
  EXPECT_TRUE(IsWindow(first.main));
  EXPECT_TRUE(IsIconic(first.main)) << "the running copy was brought to the front";
  EXPECT_EQ(TabSelection(first.tabs), 1);
  EXPECT_THAT(VisiblePages(first), ElementsAre(false, true, false));

  PostMessageW(first.main, WM_CLOSE, 0, 0);
  ASSERT_NO_FATAL_FAILURE(ExpectExitCodeZero(first));

  // With the first copy gone, a new one is the first again.
  Running third;
  ASSERT_NO_FATAL_FAILURE(StartLoaded(third));
  EXPECT_TRUE(MessageBoxes(third.program.Id()).empty());
  PostMessageW(third.main, WM_CLOSE, 0, 0);
  ASSERT_NO_FATAL_FAILURE(ExpectExitCodeZero(third));
}

// A copy running elevated holds a mutex whose security lets a copy without elevation open nothing:
// that copy is told the program runs, as it is, rather than open a second window over the same
// folders. An empty access list stands in for the elevated copy's security.
TEST(SingleInstance, AMutexThisUserMayNotOpenCountsAsARunningCopy) {
  SECURITY_DESCRIPTOR security{};
  ACL nobody{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&security, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(InitializeAcl(&nobody, sizeof nobody, ACL_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&security, TRUE, &nobody, FALSE));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &security, FALSE};
  base::UniqueHandle elevated(CreateMutexW(&attributes, TRUE, kTitle));
  ASSERT_TRUE(elevated);
  {
    SetLastError(0);
    base::UniqueHandle opened(CreateMutexW(nullptr, TRUE, kTitle));
    const DWORD error = GetLastError();
    ASSERT_FALSE(opened) << "the mutex's security did not hold";
    ASSERT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }

  Program refused = StartProgram(ProgramPath());
  ASSERT_TRUE(refused.Started());
  // Whichever comes first: the refusal, or the main window of a copy that took the mutex for none.
  ASSERT_TRUE(WaitUntil([&] {
    return !MessageBoxes(refused.Id()).empty() || !TopWindows(refused.Id(), kMainClass).empty();
  }));
  ASSERT_TRUE(TopWindows(refused.Id(), kMainClass).empty()) << "the copy took the denied mutex for none";
  HWND box = WaitForMessageBox(refused.Id());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ReadMessageBox(box).text, kAlreadyRunning);
  ASSERT_TRUE(AnswerMessageBox(box, IDOK));
  EXPECT_EQ(refused.WaitForExit(), std::optional<DWORD>(0));
}

// The close box and the system menu's Close send SC_CLOSE; Alt+F4 reaches the window as a system
// key. Each ends the program at once with exit code 0.
TEST(Closing, EveryWayOutEndsWithExitCodeZero) {
  struct Way {
    const char* name;
    void (*close)(HWND main);
  };
  const Way ways[] = {
      {"WM_CLOSE", [](HWND main) { PostMessageW(main, WM_CLOSE, 0, 0); }},
      {"SC_CLOSE", [](HWND main) { PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"Alt+F4", [](HWND main) {
         PostMessageW(main, WM_SYSKEYDOWN, VK_F4, 0x203E0001);  // context code: Alt held
         PostMessageW(main, WM_SYSKEYUP, VK_F4, 0xE03E0001);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Running run;
    ASSERT_NO_FATAL_FAILURE(StartLoaded(run));
    way.close(run.main);
    ASSERT_NO_FATAL_FAILURE(ExpectExitCodeZero(run));
  }
}

// The status bar's panel edges, for the bar as wide as the client area inside the 430 x 320
// window's frame (3 pixels a side here): 55, 110 and 65 (1/96 inch) fixed, panel 0 a fifth of the
// bar, panel 4 what is left after panel 3.
struct PanelLayout {
  int dpi;
  int barWidth;
  std::vector<int> edges;
};
const PanelLayout kPanelLayouts[] = {
    {96, 424, {84, 139, 249, 314, 424}},
    {144, 639, {127, 210, 375, 473, 639}},
};

// With a few versions listed, so that the pictures taken here show the window as users see it.
class MainWindowAtDpi : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    for (const wchar_t* entry : {L"SketchUp 2021", L"SketchUp 2022", L"SketchUp 2023"})
      ASSERT_FALSE(InstallDemoVersion(entry).empty());
  }
  void TearDown() override { RemoveDemoVersions(); }
};

TEST_P(MainWindowAtDpi, FrameTabsAndStatusBarLaidOutForTheScreen) {
  const int dpi = GetParam();
  LogPixelsOverride screenDpi(static_cast<DWORD>(dpi));
  ASSERT_TRUE(screenDpi.Applied());
  Running run;
  ASSERT_NO_FATAL_FAILURE(StartLoaded(run));

  EXPECT_EQ(ClassName(run.main), kMainClass);
  EXPECT_EQ(WindowText(run.main), kTitle);
  EXPECT_TRUE(IsShown(run.main));
  // WS_POPUP, WS_CAPTION, WS_SYSMENU, WS_MINIMIZEBOX, WS_CLIPSIBLINGS, WS_CLIPCHILDREN: a fixed
  // frame without resizing or maximising.
  EXPECT_EQ(Style(run.main) & ~DWORD(WS_VISIBLE), 0x86CA0000u) << std::hex << Style(run.main);
  EXPECT_EQ(ExStyle(run.main) & 0x00010100u, 0x00010100u) << std::hex << ExStyle(run.main);

  RECT outer = WindowRect(run.main);
  EXPECT_EQ(Width(outer), MulDiv(430, dpi, 96));
  EXPECT_EQ(Height(outer), MulDiv(320, dpi, 96));
  RECT area{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_NEAR(outer.left, area.left + (Width(area) - Width(outer)) / 2, 1);
  EXPECT_NEAR(outer.top, area.top + (Height(area) - Height(outer)) / 2, 1);

  // The tab control fills the client area above the status bar, which lies along the bottom.
  RECT client = ClientRect(run.main);
  RECT tabs = RectInParent(run.tabs), status = RectInParent(run.status);
  EXPECT_EQ(Style(run.tabs) & 0x56020400u, 0x56020400u) << std::hex << Style(run.tabs);
  EXPECT_EQ(Style(run.status) & 0x56000803u, 0x56000803u) << std::hex << Style(run.status);
  EXPECT_EQ(tabs.left, 0);
  EXPECT_EQ(tabs.top, 0);
  EXPECT_EQ(Width(tabs), Width(client));
  EXPECT_EQ(Height(tabs), Height(client) - Height(status));
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(Width(status), Width(client));

  EXPECT_THAT(TabTexts(run.tabs), ElementsAre(L"插件管理", L"实用工具", L"窗口管理"));
  EXPECT_EQ(TabSelection(run.tabs), 0);
  std::optional<RECT> firstTab = TabItemRect(run.tabs, 0);
  ASSERT_TRUE(firstTab.has_value());
  EXPECT_NEAR(Width(*firstTab), MulDiv(80, dpi, 96), 1);
  EXPECT_NEAR(Height(*firstTab), MulDiv(22, dpi, 96), 1);
  for (int i = 0; i < 3; ++i) {
    HWND page = Page(run, i);
    ASSERT_NE(page, nullptr) << "page " << i;
    RECT placed = RectInParent(page);
    EXPECT_GE(placed.top, firstTab->bottom) << "page " << i << " over the tabs";
    EXPECT_GE(placed.left, 0);
    EXPECT_LE(placed.right, Width(tabs));
    EXPECT_LE(placed.bottom, Height(tabs));
  }
  EXPECT_THAT(VisiblePages(run), ElementsAre(true, false, false));

  const PanelLayout* layout = nullptr;
  for (const PanelLayout& each : kPanelLayouts)
    if (each.dpi == dpi) layout = &each;
  ASSERT_NE(layout, nullptr) << "no panel layout for " << dpi << " DPI";
  EXPECT_EQ(Width(ClientRect(run.status)), layout->barWidth);
  EXPECT_EQ(StatusPanelEdges(run.status), layout->edges);

  wchar_t name[64];
  std::swprintf(name, 64, L"main-window-%ddpi.png", dpi);
  std::wstring folder = ScreenshotFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(SaveScreenshot(run.main, folder + name));

  PostMessageW(run.main, WM_CLOSE, 0, 0);
  ASSERT_NO_FATAL_FAILURE(ExpectExitCodeZero(run));
}

INSTANTIATE_TEST_SUITE_P(Screens, MainWindowAtDpi, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "dpi"; });

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartLoaded(run_)); }
  void TearDown() override {
    if (!run_.program.IsRunning()) return;
    PostMessageW(run_.main, WM_CLOSE, 0, 0);
    ExpectExitCodeZero(run_);
  }
  Running run_;
};

TEST_F(MainWindowTest, StatusPanelsShowLinkUserAndDate) {
  EXPECT_EQ(StatusPanelText(run_.status, 0), L"\t更新记录");
  EXPECT_EQ(StatusPanelText(run_.status, 1), L"\t用户名");
  // The test runs as USER=张三: a name outside ASCII must come through whole.
  EXPECT_EQ(StatusPanelText(run_.status, 2), L"张三");
  EXPECT_EQ(StatusPanelText(run_.status, 3), L"\t系统时间");
  const SYSTEMTIME before = Today();
  const std::wstring shown = StatusPanelText(run_.status, 4);
  const SYSTEMTIME after = Today();
  EXPECT_TRUE(ReadsAs(shown, before) || ReadsAs(shown, after)) << "the date panel reads " << testing::PrintToString(shown);
  EXPECT_EQ(StatusPanelStyle(run_.status, 0), UINT(SBT_POPOUT));
  for (int i = 1; i < 5; ++i) EXPECT_EQ(StatusPanelStyle(run_.status, i), 0u) << "panel " << i;
}

TEST_F(MainWindowTest, UpdateLogPanelOpensTheUpdatePageAndTheWindowComesBack) {
  const std::wstring updatePage = std::wstring(L"http://") + settings::kWebsiteHost + L"/fzgx";
  VisibilityWatch watch(run_.main);
  size_t seen = OpenedUrls().size();
  ASSERT_TRUE(ClickStatusPanel(run_.status, 0));
  EXPECT_EQ(WaitForOpenedUrl(seen), std::optional<std::wstring>(updatePage));
  // Until the watch itself has seen the window back: on a busy machine its sampling thread can
  // come after the window shows again.
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<VisibilityChange> seenSoFar = watch.Changes();
    return IsShown(run_.main) && seenSoFar.size() >= 2 && seenSoFar.back().visible;
  })) << "the main window did not come back";
  std::vector<VisibilityChange> changes = watch.Changes();
  ASSERT_EQ(changes.size(), 2u) << "the window steps aside once while the shell opens the page";
  EXPECT_FALSE(changes[0].visible);
  EXPECT_TRUE(changes[1].visible);
  // Sampled about every millisecond: a 10 ms hide shows as at least 8.
  EXPECT_GE(watch.LongestHiddenMs(), 8.0);
  EXPECT_TRUE(run_.program.IsRunning());
  EXPECT_EQ(ChildById(run_.main, kStatusId), run_.status);
}

TEST_F(MainWindowTest, OtherPanelsAndRightClicksOpenNothing) {
  size_t seen = OpenedUrls().size();
  for (int i = 1; i < 5; ++i) ASSERT_TRUE(ClickStatusPanel(run_.status, i));
  ASSERT_TRUE(RightClickStatusPanel(run_.status, 0));
  // The program takes clicks in order: once the link click after them has opened its page, the
  // clicks before it have all been handled.
  ASSERT_TRUE(ClickStatusPanel(run_.status, 0));
  ASSERT_TRUE(WaitForOpenedUrl(seen).has_value());
  ASSERT_TRUE(WaitForRecordersToEnd());
  std::vector<std::wstring> urls = OpenedUrls();
  EXPECT_EQ(urls.size(), seen + 1) << "only the update-log click opens a page";
  // The window steps aside while the shell opens the page and comes back once the shell has
  // returned, which may be after the page's recorder has ended.
  EXPECT_TRUE(WaitUntil([&] { return IsShown(run_.main); })) << "the main window did not come back";
}

TEST_F(MainWindowTest, TabsShowOnePageAndPagesKeepTheirState) {
  HWND pages[3] = {Page(run_, 0), Page(run_, 1), Page(run_, 2)};
  for (HWND page : pages) ASSERT_NE(page, nullptr);
  EXPECT_THAT(VisiblePages(run_), ElementsAre(true, false, false));

  const std::vector<std::pair<int, std::vector<bool>>> steps = {
      {1, {false, true, false}}, {2, {false, false, true}}, {0, {true, false, false}}, {2, {false, false, true}}};
  for (const auto& [tab, visible] : steps) {
    ASSERT_TRUE(ClickTab(run_.tabs, tab));
    EXPECT_TRUE(WaitUntil([&] { return VisiblePages(run_) == visible; })) << "tab " << tab;
    EXPECT_EQ(TabSelection(run_.tabs), tab);
  }
  // Nothing is rebuilt on a tab change.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Page(run_, i), pages[i]);
}

class MainWindowWithVersionsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    for (const wchar_t* entry : {L"SketchUp 2021", L"SketchUp 2022", L"SketchUp 2023"})
      ASSERT_FALSE(InstallDemoVersion(entry).empty());
    MainWindowTest::SetUp();
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    RemoveDemoVersions();
  }
};

TEST_F(MainWindowWithVersionsTest, ListSelectionSurvivesTabChanges) {
  HWND installList = ChildById(Page(run_, 0), kInstallListId);
  HWND maintenanceList = ChildById(Page(run_, 1), kMaintenanceListId);
  ASSERT_NE(installList, nullptr);
  ASSERT_NE(maintenanceList, nullptr);
  EXPECT_THAT(ListItems(installList), ElementsAre(L"SketchUp 2021", L"SketchUp 2022", L"SketchUp 2023"));
  EXPECT_TRUE(WaitUntil([&] { return ListItems(maintenanceList) == ListItems(installList); }))
      << "the hidden page never loaded its list";

  ASSERT_TRUE(ClickListItem(installList, 1));
  // The maintenance page follows the install page's selection when the click's LBN_SELCHANGE
  // reached the install page.
  EXPECT_TRUE(WaitUntil([&] { return ListSelection(maintenanceList) == 1; }));
  EXPECT_EQ(ListSelection(installList), 1);

  ASSERT_TRUE(ClickTab(run_.tabs, 1));
  ASSERT_TRUE(WaitUntil([&] { return IsShown(maintenanceList); }));
  ASSERT_TRUE(ClickTab(run_.tabs, 0));
  ASSERT_TRUE(WaitUntil([&] { return IsShown(installList); }));
  EXPECT_EQ(ListSelection(installList), 1);
  EXPECT_EQ(ListItemText(installList, ListSelection(installList)), L"SketchUp 2022");
}

// Keys posted as soon as the main window is there reach the program after its load steps but
// before the pages under the other tabs are built (asking the program anything first would wait
// until it has built them): each tab chosen then builds its page at once, and the install page's
// selection is followed by the maintenance page once that has loaded its own list.
class EarlyInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const wchar_t* entry : {L"SketchUp 2021", L"SketchUp 2022", L"SketchUp 2023"})
      ASSERT_FALSE(InstallDemoVersion(entry).empty());
  }
  void TearDown() override {
    if (run.program.IsRunning()) {
      PostMessageW(run.main, WM_CLOSE, 0, 0);
      ExpectExitCodeZero(run);
    }
    RemoveDemoVersions();
  }
  Running run;
};

TEST_F(EarlyInputTest, TabsAndSelectionBeforeTheOtherPagesAreBuilt) {
  run.program = StartProgram(ProgramPath());
  ASSERT_TRUE(run.program.Started());
  run.main = WaitForTopWindow(kMainClass, kTitle, run.program.Id());
  ASSERT_NE(run.main, nullptr);
  run.tabs = ChildById(run.main, kTabControlId);
  HWND installList = ChildById(Page(run, 0), kInstallListId);
  ASSERT_NE(installList, nullptr);
  auto postKey = [](HWND control, WPARAM key, LPARAM scan) {
    PostMessageW(control, WM_KEYDOWN, key, 0x01000001 | scan << 16);
    PostMessageW(control, WM_KEYUP, key, 0xC1000001 | scan << 16);
  };
  for (int step = 0; step < 2; ++step) postKey(installList, VK_DOWN, 0x50);  // item 0 to 2
  for (int step = 0; step < 2; ++step) postKey(run.tabs, VK_RIGHT, 0x4D);    // tab 0 to 2

  EXPECT_TRUE(WaitUntil([&] { return VisiblePages(run) == std::vector<bool>{false, false, true}; }));
  EXPECT_EQ(TabSelection(run.tabs), 2);
  HWND maintenancePage = WaitForPage(run.tabs, kPageClasses[1]);
  ASSERT_NE(maintenancePage, nullptr);
  HWND maintenanceList = ChildById(maintenancePage, kMaintenanceListId);
  EXPECT_TRUE(WaitUntil([&] { return ListSelection(maintenanceList) == 2; }))
      << "the maintenance page is at " << ListSelection(maintenanceList);
  EXPECT_EQ(ListSelection(installList), 2);
}

// What later tests read of the pages through the kit: drawn captions asked of the form (as they
// are now: with no SketchUp found the version frame has changed its caption), tooltips found in
// the program's tooltip windows.
TEST_F(MainWindowTest, InstallPageCaptionsAndTooltipsReadFromOutside) {
  HWND installPage = Page(run_, 0);
  ASSERT_NE(installPage, nullptr);
  EXPECT_EQ(DrawnCaption(installPage, 108), std::optional<std::wstring>(L"请先安装草图大师"));
  EXPECT_EQ(DrawnCaption(installPage, 103), std::optional<std::wstring>(L"安装/更新插件"));
  EXPECT_EQ(DrawnCaption(installPage, 111), std::optional<std::wstring>(L"启动草图大师"));
  EXPECT_EQ(DrawnCaption(installPage, 999), std::nullopt);
  EXPECT_EQ(TooltipTextOf(ChildById(installPage, 109)), std::optional<std::wstring>(L"下载最新版插件并安装"));
  EXPECT_EQ(TooltipTextOf(ChildById(installPage, 110)), std::optional<std::wstring>(L"当前已安装的SU版本列表"));
}

TEST_F(MainWindowTest, MinimiseAndRestoreLeaveTheLayout) {
  RECT tabs = RectInParent(run_.tabs), status = RectInParent(run_.status), page = RectInParent(Page(run_, 0));
  PostMessageW(run_.main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(run_.main) != FALSE; }));
  PostMessageW(run_.main, WM_SYSCOMMAND, SC_RESTORE, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsIconic(run_.main); }));
  // The restore lays the window out in its own time: waited for whole, then told part by part.
  WaitUntil([&] {
    return SameRect(tabs, RectInParent(run_.tabs)) && SameRect(status, RectInParent(run_.status)) &&
           SameRect(page, RectInParent(Page(run_, 0))) && IsShown(Page(run_, 0));
  });
  EXPECT_TRUE(SameRect(tabs, RectInParent(run_.tabs)));
  EXPECT_TRUE(SameRect(status, RectInParent(run_.status)));
  EXPECT_TRUE(SameRect(page, RectInParent(Page(run_, 0))));
  EXPECT_TRUE(IsShown(Page(run_, 0)));
}

TEST_F(MainWindowTest, EscapeDoesNotCloseTheWindow) {
  HWND focus = run_.tabs;
  PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageW(focus, WM_KEYUP, VK_ESCAPE, 0xC0010001);
  ASSERT_TRUE(WaitForPostedInputHandled(Page(run_, 0), kInstallFrameId));
  EXPECT_TRUE(run_.program.IsRunning());
  EXPECT_TRUE(IsShown(run_.main));
}

}  // namespace
}  // namespace driver
