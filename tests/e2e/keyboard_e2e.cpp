// The program at the keyboard alone, driven from outside with real key presses (SendInput to the
// foreground window): moving between the tabs with Ctrl+Tab and its companions, and Enter on a
// focused button.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"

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
    // is fetched, and the environment check has findings to report.
    ASSERT_TRUE(RemoveDemoVersions());
    ASSERT_FALSE(InstallDemoVersion(kEntry).empty());
    for (DataRoot root : {DataRoot::User, DataRoot::AllUsers})
      ASSERT_TRUE(WriteFileBytes(PluginsFolder(root, kEntry) + L"\\vorlin_yun_quillo_toolbar.rb", "# 1.0\n"));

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
    if (program_.IsRunning()) {
      for (HWND box : MessageBoxes(program_.Id())) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
      PostMessageW(main_, WM_CLOSE, 0, 0);
      EXPECT_EQ(program_.WaitForExit(), std::optional<DWORD>(0));
    }
    RemoveDemoVersions();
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

  Program program_;
  HWND main_ = nullptr, tabs_ = nullptr;
  HWND pages_[3] = {};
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

TEST_F(KeyboardTest, EnterOnAFocusedButtonDoesWhatSpaceDoes) {
  struct Case {
    int tab;
    int buttonId;
    const wchar_t* name;
    const wchar_t* box;  // what the press shows
  };
  const Case cases[] = {
      {0, 109, L"安装/更新插件", L"检测到当前版本已安装VorlinQuillo安装器，需要覆盖安装吗？"},
      {1, 108, L"环境检测", nullptr},  // the report, whatever it finds
      {2, 104, L"重置位置", L"请选中要操作的窗口再操作！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.name));
    ASSERT_TRUE(ClickTab(tabs_, c.tab));
    ASSERT_TRUE(WaitUntil([&] { return OnlyPageShown(c.tab); }));
    HWND button = ChildById(pages_[c.tab], c.buttonId);
    ASSERT_NE(button, nullptr);

    ASSERT_TRUE(TabTo(button));
    ASSERT_TRUE(PressKeys(button, {VK_SPACE}));
    const std::wstring bySpace = TextOfTheBoxThatCame();
    ASSERT_FALSE(bySpace.empty()) << "Space brought no box";
    if (c.box) {
      EXPECT_EQ(bySpace, c.box);
    }

    ASSERT_TRUE(TabTo(button));
    ASSERT_TRUE(PressKeys(button, {VK_RETURN}));
    EXPECT_EQ(TextOfTheBoxThatCame(), bySpace) << "Enter did not do what Space did";
  }
}

}  // namespace
}  // namespace driver
