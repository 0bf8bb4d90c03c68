// The program at the keyboard alone, driven from outside with real key presses (SendInput to the
// foreground window): moving between the tabs with Ctrl+Tab and its companions, and with the arrow
// keys from the tab strip, Enter doing what Space does on every control, the focus kept on what the
// user sees, and no key that stops the program answering or acts on a page that is not shown.
#include <windows.h>
#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "windows/standin.h"

namespace driver {
namespace {

const wchar_t kTitle[] = L"VorlinQuillo安装器";
const wchar_t kMainClass[] = L"VorlinQuillo安装器_Form1";
constexpr int kTabControlId = 102, kStatusId = 103;
const wchar_t* const kPageClasses[] = {L"VorlinQuillo安装器_Form2", L"VorlinQuillo安装器_Form3",
                                       L"VorlinQuillo安装器_Form4"};
const wchar_t kEntry[] = L"SketchUp 2021";

std::string Text(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One version with the plug-in in both folders: the install button then asks before anything
    // is fetched, and the environment check has findings to report. A second one has only a
    // per-user data folder, so that each way of listing versions lists something else.
    ASSERT_TRUE(RemoveDemoVersions());
    ASSERT_FALSE(InstallDemoVersion(kEntry).empty());
    for (DataRoot root : {DataRoot::User, DataRoot::AllUsers})
      ASSERT_TRUE(WriteFileBytes(PluginsFolder(root, kEntry) + L"\\vorlin_yun_quillo_toolbar.rb", "# 1.0\n"));
    ASSERT_TRUE(AddDataVersion(DataRoot::User, L"SketchUp 2022"));

    ASSERT_NO_FATAL_FAILURE(StartLoaded());
  }

  // Starts the program and waits for every page's load step.
  void StartLoaded() {
    program_ = StartProgram(ProgramPath());
    ASSERT_TRUE(program_.Started());
    main_ = WaitForTopWindow(kMainClass, kTitle, program_.Id());
    ASSERT_NE(main_, nullptr);
    tabs_ = ChildById(main_, kTabControlId);
    HWND status = ChildById(main_, kStatusId);
    ASSERT_TRUE(tabs_ && status);
    ASSERT_TRUE(WaitUntil([&] { return !StatusPanelText(status, 4).empty(); })) << "the load step never ran";
    for (int i = 0; i < 3; ++i) {
      pages_[i] = WaitForPage(tabs_, kPageClasses[i]);
      ASSERT_NE(pages_[i], nullptr) << "page " << i;
    }
  }

  void TearDown() override {
    Close();
    RemoveDemoVersions();
  }

  void Close() {
    if (!program_.IsRunning()) return;
    for (HWND box : MessageBoxes(program_.Id())) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    PostMessageW(main_, WM_CLOSE, 0, 0);
    EXPECT_EQ(program_.WaitForExit(), std::optional<DWORD>(0));
  }

  bool OnlyPageShown(int index) const {
    for (int i = 0; i < 3; ++i)
      if (IsShown(pages_[i]) != (i == index)) return false;
    return true;
  }

  // The box that a press brought, closed with Cancel where it has one; its text, or "" when none came.
  std::wstring TextOfTheBoxThatCame() {
    HWND box = WaitForMessageBox(program_.Id());
    if (!box) return L"";
    MessageBoxContent content = ReadMessageBox(box);
    if (!AnswerMessageBox(box, IDCANCEL)) AnswerMessageBox(box, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); })) << "the box stayed";
    return content.text;
  }

  // The page whose tab is selected, or -1.
  int ShownPage() const {
    for (int i = 0; i < 3; ++i)
      if (IsShown(pages_[i])) return i;
    return -1;
  }

  // The focus is on a control the user sees, inside the page that shows.
  ::testing::AssertionResult FocusOnShownPage() const {
    const int shown = ShownPage();
    HWND focus = FocusedWindow(main_);
    if (shown < 0) return ::testing::AssertionFailure() << "no page shows";
    if (!focus) return ::testing::AssertionFailure() << "nothing has the focus";
    if (!IsShown(focus) || !IsEnabled(focus) || !IsChild(pages_[shown], focus))
      return ::testing::AssertionFailure() << "the focus is on " << Text(ClassName(focus)) << " id " << ControlId(focus)
                                           << (IsShown(focus) ? "" : ", hidden,") << " not on a shown control of page "
                                           << shown;
    return ::testing::AssertionSuccess();
  }

  // The focus is on the tab strip, and only the page of the selected tab shows.
  ::testing::AssertionResult OnTheStripAt(int tab) const {
    if (TabSelection(tabs_) != tab || !OnlyPageShown(tab))
      return ::testing::AssertionFailure() << "tab " << TabSelection(tabs_) << " selected, page " << ShownPage()
                                           << " shown, not " << tab;
    HWND focus = FocusedWindow(main_);
    if (focus != tabs_)
      return ::testing::AssertionFailure() << "the focus is on " << Text(ClassName(focus)) << " id " << ControlId(focus)
                                           << ", not on the tab strip";
    return ::testing::AssertionSuccess();
  }

  // Ctrl+Tab until the tab shows, as a keyboard user goes there.
  void SelectTab(int tab) {
    for (int presses = 0; presses < 3 && TabSelection(tabs_) != tab; ++presses) {
      const int from = TabSelection(tabs_);
      ASSERT_TRUE(PressKeys(main_, {VK_CONTROL, VK_TAB}));
      ASSERT_TRUE(WaitUntil([&] { return TabSelection(tabs_) != from && OnlyPageShown(TabSelection(tabs_)); }));
    }
    ASSERT_EQ(TabSelection(tabs_), tab);
  }
  // The same, and the focus then settled: on the tab strip after a tab change.
  void GoToTab(int tab) {
    const bool change = TabSelection(tabs_) != tab;
    ASSERT_NO_FATAL_FAILURE(SelectTab(tab));
    if (change) {
      ASSERT_TRUE(WaitUntil([&] { return OnTheStripAt(tab); })) << OnTheStripAt(tab).message();
    }
  }

  // The main window's thread takes a sent message within a second.
  bool Answers() const {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
  }

  // Presses the key where the focus is, then Tab, and waits until the program has handled both:
  // the key brought a box (the Tab went to the box), or the focus moved on. A box is answered with
  // its refusal; boxText, when given, gets its text ("" when none came). The main window answers
  // meanwhile, under a box too.
  void PressAndSettle(WORD key, std::wstring* boxText = nullptr) {
    HWND control = FocusedWindow(main_);
    ASSERT_NE(control, nullptr) << "nothing has the focus";
    ASSERT_TRUE(TypeKeys(main_, {key, VK_TAB}));
    ASSERT_TRUE(WaitUntil([&] { return !MessageBoxes(program_.Id()).empty() || FocusedWindow(main_) != control; }))
        << "the key was never handled";
    EXPECT_TRUE(Answers()) << "the main window stopped answering";
    if (boxText) boxText->clear();
    for (HWND box : MessageBoxes(program_.Id())) {
      if (boxText) *boxText += ReadMessageBox(box).text;
      if (!AnswerMessageBox(box, IDCANCEL)) {
        ASSERT_TRUE(AnswerMessageBox(box, IDOK));
      }
      ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    }
    EXPECT_TRUE(Answers()) << "the main window stopped answering after the box";
  }

  // The ids of the page's Tab stops, as Tab reaches them until it comes back to one.
  std::vector<int> TabStopsOf(int tab) {
    std::vector<int> stops;
    for (int press = 0; press < 20; ++press) {
      HWND before = FocusedWindow(main_);
      if (!PressKeys(main_, {VK_TAB}) || !WaitUntil([&] { return FocusedWindow(main_) != before; })) break;
      HWND focus = FocusedWindow(main_);
      if (!IsChild(pages_[tab], focus) || std::find(stops.begin(), stops.end(), ControlId(focus)) != stops.end()) break;
      stops.push_back(ControlId(focus));
    }
    return stops;
  }

  Program program_;
  HWND main_ = nullptr, tabs_ = nullptr;
  HWND pages_[3] = {};
};

// What a press shows from outside.
enum class Seen {
  kNothing,  // no box, the list's selection where it was (a list box: Space presses nothing there)
  kBox,      // a message box
  kFolder,   // a folder the shell was asked to explore
  kUrl,      // a web page the shell was asked to open
  kWindows,  // the window list lists the SketchUp windows that run at the moment
  kListing,  // the install page's version list changes (the switch between the ways of listing)
};

// Every control of the three pages that takes the focus, and what pressing it shows. The window
// list's refresh comes after the operations, which find no window chosen only while none is
// listed; the switch of the listing comes last: the list it fills may have no selection, which
// changes what the other buttons say.
struct Press {
  int tab;
  int id;
  const char* name;
  Seen seen;
  const wchar_t* box = nullptr;  // the box's text, when it does not depend on the machine
};
const wchar_t kChooseWindow[] = L"请选中要操作的窗口再操作！";
const Press kPresses[] = {
    {0, 110, "版本列表", Seen::kNothing},
    {0, 105, "启动草图大师", Seen::kBox, L"未检测到草图大师程序，请手动运行！"},
    {0, 109, "安装/更新插件", Seen::kBox, L"检测到当前版本已安装VorlinQuillo安装器，需要覆盖安装吗？"},
    {1, 105, "版本列表", Seen::kNothing},
    {1, 102, "卸载插件", Seen::kBox, L"确定要卸载VorlinQuillo安装器吗？"},
    {1, 106, "插件目录", Seen::kFolder},
    {1, 107, "草图目录", Seen::kFolder},  // the version's program folder, which holds no SketchUp.exe here
    {1, 108, "环境检测", Seen::kBox},     // the report, whatever it finds
    {1, 109, "官方网站", Seen::kUrl},
    {2, 102, "窗口列表", Seen::kNothing},
    {2, 104, "重置位置", Seen::kBox, kChooseWindow},
    {2, 107, "窗口置顶", Seen::kBox, kChooseWindow},
    {2, 108, "取消置顶", Seen::kBox, kChooseWindow},
    {2, 109, "禁用窗口", Seen::kBox, kChooseWindow},
    {2, 110, "解除禁用", Seen::kBox, kChooseWindow},
    {2, 111, "抖动窗口", Seen::kBox, kChooseWindow},
    {2, 112, "关闭窗口", Seen::kBox, kChooseWindow},
    {2, 103, "刷新列表", Seen::kWindows},
    {0, 102, "切换识别方式", Seen::kListing},
};

TEST_F(KeyboardTest, CtrlTabAndCtrlPageKeysMoveBetweenTheThreeTabsAndWrap) {
  ASSERT_TRUE(OnlyPageShown(0));
  struct Step {
    std::vector<WORD> chord;
    int tab;  // selected after the chord
  };
  const Step steps[] = {
      {{VK_CONTROL, VK_TAB}, 1},           {{VK_CONTROL, VK_TAB}, 2},           {{VK_CONTROL, VK_TAB}, 0},
      {{VK_CONTROL, VK_SHIFT, VK_TAB}, 2}, {{VK_CONTROL, VK_SHIFT, VK_TAB}, 1}, {{VK_CONTROL, VK_NEXT}, 2},
      {{VK_CONTROL, VK_NEXT}, 0},          {{VK_CONTROL, VK_PRIOR}, 2},          {{VK_CONTROL, VK_PRIOR}, 1},
  };
  int step = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(++step));
    ASSERT_TRUE(s.chord.size() == 2 ? PressKeys(main_, {s.chord[0], s.chord[1]})
                                    : PressKeys(main_, {s.chord[0], s.chord[1], s.chord[2]}));
    EXPECT_TRUE(WaitUntil([&] { return TabSelection(tabs_) == s.tab && OnlyPageShown(s.tab); }))
        << "selected " << TabSelection(tabs_);
  }
  // The strip itself is still no stop of the Tab key.
  EXPECT_FALSE(Style(tabs_) & WS_TABSTOP);
}

// A tab change by a click and by Ctrl+Tab alike puts the focus on the tab strip, wherever in the
// page it was: the arrow keys then move between the tabs, not in the page now shown.
TEST_F(KeyboardTest, AfterATabChangeTheArrowKeysMoveBetweenTheTabs) {
  struct Change {
    const char* how;
    bool byClick;  // else by Ctrl+Tab
    int to;
    WORD away, back;  // the arrow to a neighbouring tab and the one back
  };
  const Change changes[] = {
      {"a click on 实用工具", true, 1, VK_RIGHT, VK_LEFT},
      {"Ctrl+Tab to 窗口管理", false, 2, VK_LEFT, VK_RIGHT},
      {"a click on 插件管理", true, 0, VK_RIGHT, VK_LEFT},
      {"Ctrl+Tab to 实用工具", false, 1, VK_LEFT, VK_RIGHT},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.how);
    // From a control of the page shown.
    const int from = TabSelection(tabs_);
    if (!IsChild(pages_[from], FocusedWindow(main_))) {
      ASSERT_TRUE(PressKeys(main_, {VK_TAB}));
      ASSERT_TRUE(WaitUntil([&] { return IsChild(pages_[from], FocusedWindow(main_)); })) << "Tab did not enter the page";
    }
    ASSERT_TRUE(change.byClick ? ClickTab(tabs_, change.to) : PressKeys(main_, {VK_CONTROL, VK_TAB}));
    ASSERT_TRUE(WaitUntil([&] { return OnTheStripAt(change.to); })) << OnTheStripAt(change.to).message();

    const int neighbour = change.to + (change.away == VK_RIGHT ? 1 : -1);
    ASSERT_TRUE(PressKeys(main_, {change.away}));
    EXPECT_TRUE(WaitUntil([&] { return OnTheStripAt(neighbour); })) << OnTheStripAt(neighbour).message();
    ASSERT_TRUE(PressKeys(main_, {change.back}));
    EXPECT_TRUE(WaitUntil([&] { return OnTheStripAt(change.to); })) << OnTheStripAt(change.to).message();
  }
}

// Where the focus stands after start and after each box: on a shown control of the page that
// shows; after each Ctrl+Tab: on the tab strip. Twelve presses of Tab from there never reach a
// hidden control, nor the strip, which is no Tab stop.
TEST_F(KeyboardTest, FocusStaysOnShownControlsOfTheShownPage) {
  struct State {
    const char* name;
    int tab;         // Ctrl+Tab goes there first
    int buttonId;    // pressed with Space to bring a box, 0 for none
    int closeWith;   // the box's answer
    bool onStrip;    // where the focus is then: the tab strip, or a control of the page
  };
  const State states[] = {
      {"start", 0, 0, 0, false},
      {"Ctrl+Tab to 实用工具", 1, 0, 0, true},
      {"Ctrl+Tab to 窗口管理", 2, 0, 0, true},
      {"Ctrl+Tab to 插件管理", 0, 0, 0, true},
      {"after the overwrite question", 0, 109, IDCANCEL, false},
      {"after the environment report", 1, 108, IDOK, false},
      {"after 请选中要操作的窗口再操作！", 2, 104, IDOK, false},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    ASSERT_NO_FATAL_FAILURE(GoToTab(state.tab));
    if (state.buttonId) {
      HWND button = ChildById(pages_[state.tab], state.buttonId);
      ASSERT_TRUE(TabTo(button));
      ASSERT_TRUE(PressKeys(button, {VK_SPACE}));
      HWND box = WaitForMessageBox(program_.Id(), 10000);
      ASSERT_NE(box, nullptr) << "no box came";
      ASSERT_TRUE(AnswerMessageBox(box, state.closeWith));
      ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
      EXPECT_TRUE(WaitUntil([&] { return FocusedWindow(main_) == button; })) << "the focus did not come back";
    }
    EXPECT_TRUE(state.onStrip ? OnTheStripAt(state.tab) : FocusOnShownPage());
    for (int press = 1; press <= 12; ++press) {
      HWND before = FocusedWindow(main_);
      ASSERT_TRUE(PressKeys(main_, {VK_TAB}));
      ASSERT_TRUE(WaitUntil([&] { return FocusedWindow(main_) != before; })) << "Tab " << press << " went nowhere";
      ASSERT_TRUE(FocusOnShownPage()) << "after Tab " << press;
    }
  }
}

// Enter does on every control of every page what Space does there, seen from outside: the same box,
// the same folder or web page opened, the window list refreshed, the listing switched, or nothing
// at all on a list. The table names every Tab stop of every page, and the program goes on
// answering, a box as much as the main window.
TEST_F(KeyboardTest, EnterDoesWhatSpaceDoesOnEveryControlOfEveryPage) {
  for (int tab = 0; tab < 3; ++tab) {
    ASSERT_NO_FATAL_FAILURE(GoToTab(tab));
    std::vector<int> stops = TabStopsOf(tab), named;
    for (const Press& press : kPresses)
      if (press.tab == tab) named.push_back(press.id);
    std::sort(stops.begin(), stops.end());
    std::sort(named.begin(), named.end());
    EXPECT_EQ(stops, named) << "page " << tab << ": the table does not name its Tab stops";
  }

  HWND listing = ChildById(pages_[0], 110), windows = ChildById(pages_[2], 102);
  std::optional<wintest::StandIn> sketchUp;
  for (const Press& press : kPresses) {
    SCOPED_TRACE(press.name);
    HWND control = ChildById(pages_[press.tab], press.id);
    std::wstring seen[2];
    for (WORD key : {static_cast<WORD>(VK_SPACE), static_cast<WORD>(VK_RETURN)}) {
      SCOPED_TRACE(key == VK_SPACE ? "Space" : "Enter");
      std::wstring& what = seen[key == VK_RETURN];
      // The refresh lists a SketchUp window for Space and none for Enter, the window gone meanwhile.
      if (press.seen == Seen::kWindows) {
        if (key == VK_SPACE)
          sketchUp.emplace(L"SketchUp.exe", L"--window --title \"未命名 - SketchUp 2021\" --rect 20 20 400 300");
        else
          sketchUp.reset();
        ASSERT_TRUE(!sketchUp || sketchUp->Started());
      }
      ASSERT_NO_FATAL_FAILURE(GoToTab(press.tab));
      ASSERT_TRUE(TabTo(control));
      const std::vector<std::wstring> listed = ListItems(listing);
      const int selected = ListSelection(control);
      const size_t folders = OpenedFolders().size(), urls = OpenedUrls().size();

      std::wstring box;
      ASSERT_NO_FATAL_FAILURE(PressAndSettle(key, &box));
      switch (press.seen) {
        case Seen::kNothing:
          what = box + (ListSelection(control) == selected ? L"" : L"the selection moved");
          EXPECT_EQ(what, L"");
          break;
        case Seen::kBox:
          what = box;
          EXPECT_FALSE(what.empty()) << "no box came";
          if (press.box) {
            EXPECT_EQ(what, press.box);
          }
          break;
        case Seen::kFolder:
          what = box + WaitForOpenedFolder(folders).value_or(L"");
          EXPECT_FALSE(what.empty()) << "no folder was opened";
          break;
        case Seen::kUrl:
          what = box + WaitForOpenedUrl(urls).value_or(L"");
          EXPECT_FALSE(what.empty()) << "no page was opened";
          break;
        case Seen::kWindows: {
          const std::vector<std::wstring> running = sketchUp ? std::vector<std::wstring>{L"未命名 - SketchUp 2021"}
                                                             : std::vector<std::wstring>{};
          what = box + (ListItems(windows) == running ? L"the windows that run" : L"other windows");
          EXPECT_EQ(what, L"the windows that run");
          break;
        }
        case Seen::kListing:
          what = box + (ListItems(listing) != listed ? L"switched" : L"the same listing");
          EXPECT_EQ(what, L"switched");
          break;
      }
    }
    EXPECT_EQ(seen[1], seen[0]) << "Enter did not do what Space did";
  }
}

// The uninstall button is disabled by its own success: when the box closes the focus is on the
// control after it, where the next key does something.
TEST_F(KeyboardTest, AfterUninstallSucceededTheFocusIsOnTheNextEnabledControl) {
  ASSERT_NO_FATAL_FAILURE(GoToTab(1));
  HWND uninstall = ChildById(pages_[1], 102), next = ChildById(pages_[1], 106);
  ASSERT_TRUE(TabTo(uninstall));
  ASSERT_TRUE(PressKeys(uninstall, {VK_SPACE}));
  HWND confirm = WaitForMessageBox(program_.Id(), 10000);
  ASSERT_NE(confirm, nullptr);
  ASSERT_EQ(ReadMessageBox(confirm).text, L"确定要卸载VorlinQuillo安装器吗？");
  ASSERT_TRUE(AnswerMessageBox(confirm, IDOK));
  HWND done = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (HWND box : MessageBoxes(program_.Id()))
      if (box != confirm && ReadMessageBox(box).text == L"卸载成功！") done = box;
    return done != nullptr;
  }));
  ASSERT_TRUE(AnswerMessageBox(done, IDOK));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(done); }));
  EXPECT_FALSE(IsEnabled(uninstall));
  EXPECT_TRUE(WaitUntil([&] { return FocusedWindow(main_) == next; }))
      << "the focus is on " << Text(ClassName(FocusedWindow(main_))) << " id " << ControlId(FocusedWindow(main_));
  EXPECT_TRUE(FocusOnShownPage());
}

// Keys that reach a control of a hidden page all the same (posted to it by another program, or
// left in the queue when its page went): the control does nothing and the program goes on answering.
TEST_F(KeyboardTest, KeysPostedToAHiddenPageActOnNothing) {
  const int frameOfPage[] = {108, 104, 105};  // each page's version or window frame
  for (const Press& press : kPresses) {
    if (press.tab == 0) continue;  // the page that shows
    SCOPED_TRACE(press.name);
    HWND control = ChildById(pages_[press.tab], press.id);
    ASSERT_FALSE(IsShown(control));
    for (WORD key : {static_cast<WORD>(VK_SPACE), static_cast<WORD>('W'), static_cast<WORD>(VK_RETURN)}) {
      const LPARAM down = 1 | (static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16);
      const LPARAM up = down | (1LL << 30) | (1LL << 31);
      PostMessageW(control, WM_KEYDOWN, key, down);
      PostMessageW(control, WM_CHAR, key == VK_RETURN ? L'\r' : static_cast<wchar_t>(towlower(key)), down);
      PostMessageW(control, WM_KEYUP, key, up);
    }
    // The thread takes its posted messages in order: the query posted after the keys comes back
    // only once they are handled.
    ASSERT_TRUE(WaitForPostedInputHandled(pages_[press.tab], frameOfPage[press.tab])) << "the program stopped answering";
    EXPECT_TRUE(Answers());
    EXPECT_THAT(MessageBoxes(program_.Id()), ::testing::IsEmpty()) << "a hidden control acted";
    for (HWND box : MessageBoxes(program_.Id())) AnswerMessageBox(box, IDOK);
  }
  EXPECT_TRUE(OnlyPageShown(0));
  EXPECT_TRUE(FocusOnShownPage());
}

// A SketchUp window that runs when the program starts is listed and chosen on the window page,
// which stays out of sight: no key on the two other pages moves it, pins it, disables it or closes it.
TEST_F(KeyboardTest, WithTheWindowPageHiddenNoKeyActsOnASketchUpWindow) {
  wintest::StandIn sketchUp(L"SketchUp.exe", L"--window --title \"未命名 - SketchUp 2021\" --rect 20 20 400 300");
  ASSERT_TRUE(sketchUp.Started());
  HWND model = sketchUp.Window(0);
  Close();
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  HWND list = ChildById(pages_[2], 102);
  ASSERT_TRUE(WaitUntil([&] { return ListItems(list).size() == 1 && ListSelection(list) == 0; })) << "not listed";

  auto untouched = [&] {
    const RECT r = WindowRect(model);
    return IsWindow(model) && IsShown(model) && IsEnabled(model) && r.left == 20 && r.top == 20 &&
           !(ExStyle(model) & WS_EX_TOPMOST);
  };
  ASSERT_TRUE(untouched());
  for (int tab : {0, 1}) {
    ASSERT_NO_FATAL_FAILURE(SelectTab(tab));
    // A key that brings no box moves the focus on by the Tab after it: every stop of the page sees
    // every key.
    for (int round = 0; round < 10; ++round) {
      for (WORD key : {static_cast<WORD>(VK_SPACE), static_cast<WORD>(VK_RETURN), static_cast<WORD>('W'),
                       static_cast<WORD>(VK_DELETE)}) {
        HWND focus = FocusedWindow(main_);
        ASSERT_NO_FATAL_FAILURE(PressAndSettle(key));
        ASSERT_TRUE(untouched()) << "page " << tab << ", " << Text(ClassName(focus)) << " id " << ControlId(focus)
                                 << (IsShown(focus) ? "" : " (hidden)") << ", key " << key;
      }
    }
  }
}

}  // namespace
}  // namespace driver
