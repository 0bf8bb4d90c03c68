// The maintenance page of the real program, driven from outside: its controls, the uninstall
// with its messages and the files it leaves, the folder buttons, the environment check, the
// vendor website, and the selection kept in step with the install page. Runs as USER=张三.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "support/unix_link.h"
#include "settings.h"
#include "base/handles.h"
#include "base/text.h"
#include "install/archive/install_journal.h"

namespace driver {
namespace {

using ::testing::ElementsAre;

// Drives a running copy of the program by clicks and window messages, and judges it by its
// windows, its message boxes, the files on disk and the recorded openings of folders and
// addresses. A test lays out versions and plug-in files first, then calls Start(), since the
// page's list is filled in its load step; files changed after that show what the program reads
// again at a click. The fixture holds the process and window handles that its click helpers share,
// and closes the program and clears the versions afterwards. Opened folders and addresses are
// counted before a click, so only newer ones are taken as its result.
const wchar_t kTitle[] = L"VorlinQuillo安装器";
const wchar_t kMainClass[] = L"VorlinQuillo安装器_Form1";
const wchar_t kInstallClass[] = L"VorlinQuillo安装器_Form2";
const wchar_t kMaintenanceClass[] = L"VorlinQuillo安装器_Form3";
constexpr int kTabsId = 102, kInstallListId = 110;
// The uninstall button and the tab control share the number 102. They do not clash, because the
// tab control is looked up under the main window and the button under the page.
constexpr int kUninstallId = 102, kFrame2Id = 103, kFrame1Id = 104, kListId = 105, kPluginFolderId = 106,
              kSketchUpFolderId = 107, kCheckId = 108, kWebsiteId = 109;

const wchar_t kNoSketchUp[] = L"未检测到已安装的草图大师，请先安装草图大师！";
const wchar_t kNoSelection[] = L"请选择要操作的草图版本！";
const wchar_t kQuitFirst[] = L"为保证卸载成功，请先退出草图大师！";
const wchar_t kConfirm[] = L"确定要卸载VorlinQuillo安装器吗？";
const wchar_t kUninstalled[] = L"卸载成功！";
// The failure names the first file that could not be deleted.
std::wstring UninstallFailed(const std::wstring& file) {
  return L"卸载失败：部分文件无法删除。无法删除的文件：" + file + L"。请关闭草图大师及其他正在使用插件文件的程序后重试。";
}
const wchar_t kBusy[] = L"本程序的另一个副本正在写入插件目录，请等它完成后重试！";
const wchar_t kStoppedByLink[] =
    L"卸载未完成：插件目录中有指向其他位置的链接或挂载点，为保护其指向的文件，未删除链接及其中的内容，请手动检查后删除。";
const wchar_t kOpenFailed[] = L"打开路径失败，路径可能不存在！";
const wchar_t kAllClear[] = L"安装环境正常！";

// This file alone decides whether the plug-in counts as installed: the uninstall button is enabled
// by it and not by the folder next to it.
std::wstring Loader(const std::wstring& plugins) { return plugins + L"\\vorlin_yun_quillo_toolbar.rb"; }
std::wstring Subfolder(const std::wstring& plugins) { return plugins + L"\\vorlin_yun_quillo_toolbar"; }

// The plug-in as the install leaves it: the loader file and the plug-in's own folder.
void InstallPlugIn(const std::wstring& plugins) {
  // A failed assertion leaves only this helper, not the test that called it.
  ASSERT_TRUE(WriteFileBytes(Loader(plugins), "Sketchup.require 'vorlin_yun_quillo_toolbar/main'\n"));
  ASSERT_TRUE(WriteFileBytes(Subfolder(plugins) + L"\\main.rb", "# toolbar\n"));
  // One level deeper than main.rb, so the uninstall has to remove nested folders; one test also
  // holds this file open.
  ASSERT_TRUE(WriteFileBytes(Subfolder(plugins) + L"\\icons\\tool.png", "png"));
}

// Plug-in folder 1 in the program's messages; the all-users folder below is folder 2.
std::wstring User(const std::wstring& entry) { return PluginsFolder(DataRoot::User, entry); }
std::wstring AllUsers(const std::wstring& entry) { return PluginsFolder(DataRoot::AllUsers, entry); }

class MaintenancePage : public ::testing::Test {
 protected:
  // Cleared before the test as well as after it, so versions left by an interrupted run cannot
  // appear in the lists.
  void SetUp() override { ASSERT_TRUE(RemoveDemoVersions()); }
  void TearDown() override {
    if (program_.IsRunning()) {
      // A failed test may leave a box open, which would stand in the way of closing the main
      // window. Cancel makes sure that an open uninstall confirmation deletes nothing.
      for (HWND box : MessageBoxes(program_.Id())) AnswerMessageBox(box, IDCANCEL);
      PostMessageW(main_, WM_CLOSE, 0, 0);
      // A program that hangs or ends with another exit code fails the test that used it.
      EXPECT_EQ(program_.WaitForExit(), std::optional<DWORD>(0));
    }
    // Comes after the exit, when the program can no longer hold any of the files.
    RemoveDemoVersions();
  }

  // Starts the program, waits for the page's load step and shows the page's tab.
  void Start() {
    program_ = StartProgram(ProgramPath());
    // Fatal assertions in this method return only from Start(), which is why the tests call it
    // through ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(program_.Started()) << "cannot start " << ProgramPath();
    main_ = WaitForTopWindow(kMainClass, kTitle, program_.Id());
    ASSERT_NE(main_, nullptr);
    tabs_ = ChildById(main_, kTabsId);
    page_ = WaitForPage(tabs_, kMaintenanceClass);
    ASSERT_NE(page_, nullptr);
    std::vector<HWND> installPages = ChildrenByClass(tabs_, kInstallClass);
    ASSERT_EQ(installPages.size(), 1u);
    installList_ = ChildById(installPages[0], kInstallListId);
    list_ = ChildById(page_, kListId);
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(installList_, nullptr);
    // The load step has two outcomes: a filled list, or a changed frame caption when no SketchUp
    // is found. Waiting for list items alone would time out in the second case.
    ASSERT_TRUE(WaitUntil([&] {
      return ListCount(list_) > 0 || DrawnCaption(page_, kFrame1Id) == std::optional<std::wstring>(L"请先安装草图大师");
    })) << "the load step never ran";
    // Tab 1 is the maintenance page, tab 0 the install page.
    ASSERT_TRUE(ClickTab(tabs_, 1));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(page_); }));
  }

  HWND Button(int id) const { return ChildById(page_, id); }
  bool UninstallEnabled() const { return IsEnabled(Button(kUninstallId)); }

  // Clicks a button and reads the message box it brings up, leaving it open.
  HWND ClickForBox(int id, MessageBoxContent& content) {
    EXPECT_TRUE(ClickButton(Button(id)));
    HWND box = WaitForMessageBox(program_.Id());
    if (box) content = ReadMessageBox(box);
    return box;
  }
  // Clicks the uninstall button and answers the box it brings (the confirmation) with OK.
  void ConfirmUninstall(MessageBoxContent& content) {
    HWND box = ClickForBox(kUninstallId, content);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(AnswerMessageBox(box, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
  }
  // The version with the plug-in in the user's Plugins folder, and the program started.
  void StartWithThePlugIn(const std::wstring& entry) {
    ASSERT_FALSE(InstallDemoVersion(entry).empty());
    InstallPlugIn(User(entry));
    ASSERT_NO_FATAL_FAILURE(Start());
  }
  // The plug-in with 3,000 more files, whose removal lasts long enough to be caught from outside,
  // then the program.
  void StartWithALargePlugIn(const std::wstring& entry) {
    ASSERT_FALSE(InstallDemoVersion(entry).empty());
    InstallPlugIn(User(entry));
    for (int i = 0; i < 3000; ++i)
      ASSERT_TRUE(WriteFileBytes(Subfolder(User(entry)) + L"\\parts\\part" + std::to_wstring(i) + L".rb", "x"));
    ASSERT_NO_FATAL_FAILURE(Start());
  }
  // Clicks a button, expects one message box with that text and only an OK button, answers it.
  void ExpectMessage(int id, const std::wstring& text) {
    MessageBoxContent content;
    HWND box = ClickForBox(id, content);
    ASSERT_NE(box, nullptr) << "no message";
    EXPECT_EQ(content.caption, kTitle);
    EXPECT_EQ(content.text, text);
    ASSERT_EQ(content.buttons.size(), 1u);
    EXPECT_EQ(content.buttons[0].id, IDOK);
    ASSERT_TRUE(AnswerMessageBox(box, IDOK));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
  }
  // A click that must show no message.
  void ExpectNoMessageFrom(int id) {
    ASSERT_TRUE(ClickButton(Button(id)));
    ASSERT_NO_FATAL_FAILURE(ExpectNoMessageFromTheLastClick());
  }
  // The environment check clicked now always shows a message, and a message from the click
  // before would come before it.
  void ExpectNoMessageFromTheLastClick() {
    ASSERT_TRUE(ClickButton(Button(kCheckId)));
    HWND box = WaitForMessageBox(program_.Id());
    ASSERT_NE(box, nullptr);
    const std::wstring text = ReadMessageBox(box).text;
    EXPECT_TRUE(text == kAllClear || text.rfind(L"1、", 0) == 0) << "the first click said: " << text;
    AnswerMessageBox(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    ASSERT_TRUE(WaitForPostedInputHandled(page_, kFrame1Id));
    EXPECT_TRUE(MessageBoxes(program_.Id()).empty());
  }
  // Clicks uninstall and answers the confirmation; returns the message that follows.
  MessageBoxContent UninstallConfirmed(int answer = IDOK) {
    MessageBoxContent content;
    HWND box = ClickForBox(kUninstallId, content);
    EXPECT_NE(box, nullptr) << "no confirmation";
    if (!box) return {};
    EXPECT_EQ(content.text, kConfirm);
    std::vector<int> ids;
    for (const MessageBoxButton& b : content.buttons) ids.push_back(b.id);
    EXPECT_THAT(ids, ::testing::UnorderedElementsAre(IDOK, IDCANCEL));
    EXPECT_TRUE(AnswerMessageBox(box, answer));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    MessageBoxContent after;
    if (answer == IDOK) {
      HWND next = WaitForMessageBox(program_.Id());
      EXPECT_NE(next, nullptr) << "no message after the uninstall";
      if (next) {
        after = ReadMessageBox(next);
        AnswerMessageBox(next, IDOK);
        WaitUntil([&] { return !IsWindow(next); });
      }
    }
    return after;
  }

  Program program_;
  // Set by Start() and valid only while program_ runs.
  HWND main_ = nullptr, tabs_ = nullptr, page_ = nullptr, list_ = nullptr, installList_ = nullptr;
};

// Checks the page against its design with one version and no plug-in, which also shows the
// uninstall button in its disabled state.
TEST_F(MaintenancePage, ControlsAsDesigned) {
  ASSERT_FALSE(InstallDemoVersion(L"SketchUp 2021").empty());
  ASSERT_NO_FATAL_FAILURE(Start());

  EXPECT_EQ(ClassName(page_), kMaintenanceClass);
  EXPECT_EQ(WindowText(page_), L"插件管理");
  // Masked to the three required bits, so other style bits may change without failing the test.
  EXPECT_EQ(Style(page_) & (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN), DWORD(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  EXPECT_TRUE(ExStyle(page_) & WS_EX_CONTROLPARENT);
  EXPECT_EQ(DrawnCaption(page_, kFrame1Id), std::optional<std::wstring>(L"选择草图版本"));
  EXPECT_EQ(DrawnCaption(page_, kFrame2Id), std::optional<std::wstring>(L"功能模块"));

  // (WS_VSCROLL is not looked at: the list box drops it while its items fit.)
  const DWORD listStyle = LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_TABSTOP;
  EXPECT_EQ(Style(list_) & listStyle, listStyle);
  EXPECT_TRUE(ExStyle(list_) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(Send(list_, LB_GETITEMHEIGHT), 18);
  EXPECT_EQ(TooltipTextOf(list_), std::optional<std::wstring>(L"当前已安装的SU版本列表"));
  EXPECT_EQ(RectInParent(list_).left, 15);
  EXPECT_EQ(RectInParent(list_).top, 36);

  // A null hint means that the button must have no tooltip at all, not merely that none is
  // compared.
  struct Expected {
    int id;
    const wchar_t* caption;
    int x, y;
    const wchar_t* hint;
  };
  // Two columns and three rows of 80 by 30 buttons: columns start at 232 and 317, leaving a gap of
  // 5, and rows at 41, 89 and 137, leaving 18.
  const Expected buttons[] = {
      {kUninstallId, L"卸载插件", 232, 41, nullptr},
      {kPluginFolderId, L"插件目录", 317, 41, nullptr},
      {kSketchUpFolderId, L"草图目录", 232, 89, L"打开草图大师启动程序所在目录"},
      {kCheckId, L"环境检测", 317, 89, L"检测当前草图版本插件安装环境"},
      {kWebsiteId, L"访问官网", 232, 137, nullptr},
  };
  for (const Expected& e : buttons) {
    // Names the button's id in every failure of this round of the loop.
    SCOPED_TRACE(e.id);
    HWND button = Button(e.id);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ClassName(button), L"Button");
    EXPECT_EQ(WindowText(button), e.caption);
    RECT r = RectInParent(button);
    EXPECT_EQ(r.left, e.x);
    EXPECT_EQ(r.top, e.y);
    EXPECT_EQ(Width(r), 80);
    EXPECT_EQ(Height(r), 30);
    EXPECT_TRUE(IsShown(button));
    EXPECT_EQ(Style(button) & (WS_TABSTOP | BS_CENTER | BS_VCENTER), DWORD(WS_TABSTOP | BS_CENTER | BS_VCENTER));
    if (e.hint) {
      EXPECT_EQ(TooltipTextOf(button), std::optional<std::wstring>(e.hint));
    } else {
      EXPECT_EQ(TooltipTextOf(button), std::nullopt);
    }
  }
  // No plug-in installed: the uninstall button stays as it was created.
  EXPECT_FALSE(UninstallEnabled());
  EXPECT_TRUE(IsEnabled(Button(kPluginFolderId)));

  std::wstring folder = ScreenshotFolder();
  // The file name is appended directly, so the folder has to end with a separator. Without a
  // folder no picture is taken.
  if (!folder.empty()) SaveScreenshot(main_, folder + L"maintenance-page.png");
}

TEST_F(MaintenancePage, WithoutSketchUpEveryButtonSaysSoAndDoesNothingElse) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(ListCount(list_), 0);
  EXPECT_EQ(DrawnCaption(page_, kFrame1Id), std::optional<std::wstring>(L"请先安装草图大师"));
  EXPECT_FALSE(UninstallEnabled());
  // Counted before the clicks, because the recorders may hold openings from earlier tests.
  const size_t urls = OpenedUrls().size(), folders = OpenedFolders().size();
  // Uninstall is left out because it is disabled here and a click could bring up no message.
  for (int id : {kPluginFolderId, kSketchUpFolderId, kCheckId, kWebsiteId}) {
    SCOPED_TRACE(id);
    ASSERT_NO_FATAL_FAILURE(ExpectMessage(id, kNoSketchUp));
  }
  ASSERT_TRUE(WaitForPostedInputHandled(page_, kFrame1Id));
  // An opening is recorded by a separate process, so the counts mean something only once those
  // have ended.
  ASSERT_TRUE(WaitForRecordersToEnd());
  EXPECT_EQ(OpenedUrls().size(), urls) << "the website was opened without a version";
  EXPECT_EQ(OpenedFolders().size(), folders) << "a folder was opened without a version";
}

TEST_F(MaintenancePage, WithoutASelectionEveryButtonAsksForOne) {
  ASSERT_FALSE(InstallDemoVersion(L"SketchUp 2021").empty());
  InstallPlugIn(User(L"SketchUp 2021"));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(UninstallEnabled());
  // Clears the selection. A list box sends no selection-change notice for a change made by
  // message, so the uninstall button stays enabled and its own answer can be tested in the loop.
  Send(list_, LB_SETCURSEL, static_cast<WPARAM>(-1));
  for (int id : {kUninstallId, kPluginFolderId, kSketchUpFolderId, kCheckId, kWebsiteId}) {
    SCOPED_TRACE(id);
    ASSERT_NO_FATAL_FAILURE(ExpectMessage(id, kNoSelection));
  }
  // The uninstall click must have stopped at the message, with the plug-in untouched.
  EXPECT_TRUE(PathExists(Loader(User(L"SketchUp 2021"))));
}

// Both folders hold the plug-in: one confirmation, both cleaned, other plug-ins left alone.
TEST_F(MaintenancePage, UninstallCleansBothFoldersAfterOneConfirmation) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_FALSE(InstallDemoVersion(entry).empty());
  ASSERT_TRUE(AddDataVersion(DataRoot::AllUsers, entry));
  InstallPlugIn(User(entry));
  InstallPlugIn(AllUsers(entry));
  // Another plug-in's file beside the loader, which the uninstall must not touch.
  ASSERT_TRUE(WriteFileBytes(User(entry) + L"\\other.rb", "x"));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(UninstallEnabled());

  MessageBoxContent after = UninstallConfirmed();
  EXPECT_EQ(after.text, kUninstalled);
  EXPECT_EQ(after.caption, kTitle);
  EXPECT_TRUE(MessageBoxes(program_.Id()).empty()) << "asked or told more than once";
  EXPECT_FALSE(UninstallEnabled());
  // In both places the loader and its folder go, while the Plugins folder itself stays.
  for (const std::wstring& plugins : {User(entry), AllUsers(entry)}) {
    EXPECT_FALSE(PathExists(Loader(plugins)));
    EXPECT_FALSE(PathExists(Subfolder(plugins)));
    EXPECT_TRUE(IsFolder(plugins));
  }
  EXPECT_TRUE(PathExists(User(entry) + L"\\other.rb"));
}

// An update that stopped halfway after the start (a file of the plug-in's folder kept aside, its
// new version still beside its place) is undone first, after the confirmation; the uninstall then
// removes the plug-in whole, leaves none of the install's names, and says what it found in the
// same box.
TEST_F(MaintenancePage, UninstallFirstUndoesAnInstallThatStoppedHalfway) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_NO_FATAL_FAILURE(StartWithThePlugIn(entry));
  ASSERT_TRUE(UninstallEnabled());
  const std::wstring main = Subfolder(User(entry)) + L"\\main.rb",
                     journalFile = User(entry) + L"\\vorlin_yun_quillo_toolbar.vq-journal";
  ASSERT_TRUE(MoveFileW(main.c_str(), (main + L".vq-old").c_str()));
  ASSERT_TRUE(WriteFileBytes(main + L".vq-new", std::string(100, 'x')));
  InstallPlan journal;
  journal.files = {{"vorlin_yun_quillo_toolbar\\main.rb", true, 100, 0}};
  ASSERT_TRUE(WriteJournal(*base::ToAnsi(User(entry) + L"\\"), journal));

  EXPECT_EQ(UninstallConfirmed().text, std::wstring(L"上次的安装中途中断，已撤销，插件恢复为安装前的样子！\r\n\r\n") + kUninstalled);
  for (const std::wstring& gone : {Loader(User(entry)), journalFile, Subfolder(User(entry))})
    EXPECT_FALSE(PathExists(gone)) << base::ToAnsiLossy(gone);
}

// The install's loader moved aside and not put back yet: the plug-in is not installed now, and the
// click does nothing, as for any version without the loader; the next start puts it back.
TEST_F(MaintenancePage, AnInterruptedInstallWithoutItsLoaderIsNotUninstalledNorRecovered) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_NO_FATAL_FAILURE(StartWithThePlugIn(entry));
  ASSERT_TRUE(UninstallEnabled());
  const std::wstring loader = Loader(User(entry)), journalFile = User(entry) + L"\\vorlin_yun_quillo_toolbar.vq-journal";
  ASSERT_TRUE(MoveFileW(loader.c_str(), (loader + L".vq-old").c_str()));
  InstallPlan journal;
  journal.files = {{"vorlin_yun_quillo_toolbar.rb", true, 100, 0}};
  ASSERT_TRUE(WriteJournal(*base::ToAnsi(User(entry) + L"\\"), journal));

  ASSERT_NO_FATAL_FAILURE(ExpectNoMessageFrom(kUninstallId));
  EXPECT_TRUE(PathExists(loader + L".vq-old"));
  EXPECT_TRUE(PathExists(journalFile));
  EXPECT_TRUE(PathExists(Subfolder(User(entry)) + L"\\main.rb"));
}

// Another copy of the program writes the folder: its lock file is held without sharing. The
// uninstall says so in the install's words and deletes nothing.
TEST_F(MaintenancePage, AFolderAnotherProgramWritesIsLeftAloneWithTheBusySentence) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_NO_FATAL_FAILURE(StartWithThePlugIn(entry));
  {
    base::UniqueFile lock(CreateFileW((User(entry) + L"\\vorlin_yun_quillo_toolbar.vq-lock").c_str(),
                                      GENERIC_READ | DELETE, 0, nullptr, OPEN_ALWAYS, 0, nullptr));
    ASSERT_TRUE(lock);
    MessageBoxContent after = UninstallConfirmed();
    EXPECT_EQ(after.text, kBusy);
    EXPECT_EQ(after.caption, kTitle);
    EXPECT_TRUE(PathExists(Loader(User(entry))));
    EXPECT_TRUE(PathExists(Subfolder(User(entry)) + L"\\icons\\tool.png"));
    EXPECT_TRUE(UninstallEnabled()) << "nothing was deleted";
  }
  // Once the other program is done, the same button works.
  EXPECT_EQ(UninstallConfirmed().text, kUninstalled);
  EXPECT_FALSE(PathExists(Loader(User(entry))));
  EXPECT_FALSE(PathExists(User(entry) + L"\\vorlin_yun_quillo_toolbar.vq-lock"));
}

// The removal runs off the window's thread: the window answers while a large plug-in folder is
// deleted, and a close meanwhile waits for the removal's end, so nothing is left half-deleted.
TEST_F(MaintenancePage, ACloseDuringTheRemovalWaitsForItAndTheWindowAnswersMeanwhile) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_NO_FATAL_FAILURE(StartWithALargePlugIn(entry));

  MessageBoxContent content;
  const DWORD confirmed = GetTickCount();
  ASSERT_NO_FATAL_FAILURE(ConfirmUninstall(content));
  ASSERT_EQ(content.text, kConfirm);
  ASSERT_TRUE(PostMessageW(main_, WM_CLOSE, 0, 0));
  // Answered while the folder is still there: the window's thread is not the one deleting it.
  DWORD_PTR answer = 0;
  const bool answered = SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &answer) != 0;
  EXPECT_TRUE(answered) << "the window was gone before the removal had ended";
  if (answered) {
    EXPECT_TRUE(PathExists(Subfolder(User(entry)))) << "the window answered only once the removal was over";
  }

  EXPECT_EQ(program_.WaitForExit(120000), std::optional<DWORD>(0));
  std::printf("removal and close: %lu ms\n", GetTickCount() - confirmed);
  EXPECT_FALSE(PathExists(Loader(User(entry))));
  EXPECT_FALSE(PathExists(Subfolder(User(entry)))) << "the close did not wait for the removal";
  EXPECT_FALSE(PathExists(User(entry) + L"\\vorlin_yun_quillo_toolbar.vq-lock"));
}

// A logoff while the removal runs is refused, so that the session's end does not cut it halfway;
// once the removal is over, a logoff is let through again.
TEST_F(MaintenancePage, ALogoffDuringTheRemovalIsRefusedUntilItEnds) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_NO_FATAL_FAILURE(StartWithALargePlugIn(entry));
  auto askLogoff = [&] {
    DWORD_PTR answer = 2;
    if (!SendMessageTimeoutW(main_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer))
      return DWORD_PTR{2};
    return answer;
  };

  MessageBoxContent content;
  ASSERT_NO_FATAL_FAILURE(ConfirmUninstall(content));
  EXPECT_EQ(askLogoff(), DWORD_PTR{FALSE});
  EXPECT_TRUE(PathExists(Subfolder(User(entry)))) << "the removal ended before the logoff was asked";

  HWND done = WaitForMessageBox(program_.Id(), 120000);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(ReadMessageBox(done).text, kUninstalled);
  EXPECT_EQ(askLogoff(), DWORD_PTR{TRUE});
  AnswerMessageBox(done, IDOK);
  EXPECT_FALSE(PathExists(Subfolder(User(entry))));
}

TEST_F(MaintenancePage, UninstallFromFolder2LeavesFolder1Alone) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_FALSE(InstallDemoVersion(entry).empty());
  ASSERT_TRUE(AddDataVersion(DataRoot::AllUsers, entry));
  InstallPlugIn(AllUsers(entry));
  ASSERT_TRUE(WriteFileBytes(Subfolder(User(entry)) + L"\\main.rb", "left over"));  // no loader file here
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(UninstallEnabled());

  EXPECT_EQ(UninstallConfirmed().text, kUninstalled);
  EXPECT_FALSE(PathExists(Loader(AllUsers(entry))));
  EXPECT_FALSE(PathExists(Subfolder(AllUsers(entry))));
  // The folder without a loader does not count as an installed plug-in, so it is not cleaned along
  // with folder 2.
  EXPECT_TRUE(PathExists(Subfolder(User(entry)) + L"\\main.rb"));
}

TEST_F(MaintenancePage, CancelDeletesNothingAndKeepsTheButton) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_NO_FATAL_FAILURE(StartWithThePlugIn(entry));
  UninstallConfirmed(IDCANCEL);
  ASSERT_TRUE(WaitForPostedInputHandled(page_, kFrame1Id));
  EXPECT_TRUE(MessageBoxes(program_.Id()).empty());
  EXPECT_TRUE(PathExists(Loader(User(entry))));
  EXPECT_TRUE(PathExists(Subfolder(User(entry)) + L"\\main.rb"));
  EXPECT_TRUE(UninstallEnabled());
}

TEST_F(MaintenancePage, WhileSketchUpRunsTheUninstallAsksToQuitItAndDeletesNothing) {
  const std::wstring standin = PathFromEnvironment("VQ_STANDIN_DIR", "VQ_STANDIN_DIR");
  ASSERT_FALSE(standin.empty()) << "VQ_STANDIN_DIR names the stand-in SketchUp.exe's folder";
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_NO_FATAL_FAILURE(StartWithThePlugIn(entry));
  Program sketchUp = StartProgram(standin + L"\\SketchUp.exe", L"--window --hidden");
  ASSERT_TRUE(sketchUp.Started());

  ASSERT_NO_FATAL_FAILURE(ExpectMessage(kUninstallId, kQuitFirst));
  EXPECT_TRUE(PathExists(Loader(User(entry))));
  EXPECT_TRUE(PathExists(Subfolder(User(entry)) + L"\\main.rb"));
  EXPECT_TRUE(UninstallEnabled());
  sketchUp.Kill();
}

// A file held by another program cannot be deleted: the page says the uninstall failed, and the
// button follows what is left on the disk.
TEST_F(MaintenancePage, AHeldLoaderFileIsReportedAsAFailedUninstall) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_NO_FATAL_FAILURE(StartWithThePlugIn(entry));
  {
    base::UniqueFile held(CreateFileW(Loader(User(entry)).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    MessageBoxContent after = UninstallConfirmed();
    EXPECT_EQ(after.text, UninstallFailed(Loader(User(entry))));
    EXPECT_EQ(after.caption, kTitle);
    ASSERT_EQ(after.buttons.size(), 1u);
  }
  EXPECT_TRUE(PathExists(Loader(User(entry))));
  EXPECT_TRUE(UninstallEnabled()) << "the loader file is still there";

  // Once the file is let go, the same button finishes the job.
  EXPECT_EQ(UninstallConfirmed().text, kUninstalled);
  EXPECT_FALSE(PathExists(Loader(User(entry))));
  EXPECT_FALSE(UninstallEnabled());
}

TEST_F(MaintenancePage, AHeldFileInThePlugInFolderFailsTheUninstallButTheLoaderIsGone) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_NO_FATAL_FAILURE(StartWithThePlugIn(entry));
  base::UniqueFile held(CreateFileW((Subfolder(User(entry)) + L"\\icons\\tool.png").c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  EXPECT_EQ(UninstallConfirmed().text, UninstallFailed(Subfolder(User(entry)) + L"\\icons\\tool.png"));
  EXPECT_FALSE(PathExists(Loader(User(entry))));
  EXPECT_TRUE(PathExists(Subfolder(User(entry)) + L"\\icons\\tool.png"));
  EXPECT_FALSE(UninstallEnabled()) << "without the loader file the plug-in no longer counts as installed";
}

// A link in the plug-in's folder is said to be what stopped the uninstall, not a program holding
// a file; what it leads to stays.
TEST_F(MaintenancePage, ALinkInThePlugInFolderIsNamedAsWhatStoppedTheUninstall) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_FALSE(InstallDemoVersion(entry).empty());
  InstallPlugIn(User(entry));
  // Lies outside the Plugins folder, so only following the link could lead the uninstall here.
  const std::wstring outside = DataRootFolder(DataRoot::User) + L"\\working-copy";
  ASSERT_TRUE(WriteFileBytes(outside + L"\\work.rb", "developer's own"));
  ASSERT_TRUE(vqtest::MakeUnixLink(Subfolder(User(entry)) + L"\\linked", outside));
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(UninstallConfirmed().text, kStoppedByLink);
  EXPECT_EQ(ReadFileBytes(outside + L"\\work.rb"), std::optional<std::string>("developer's own"));
  // Ordinary files next to the link stay too: the folder is left as it was, not emptied around the
  // link.
  EXPECT_TRUE(PathExists(Subfolder(User(entry)) + L"\\main.rb"));
  // Taken away before TearDown clears the demo versions, so that the cleanup meets no link.
  EXPECT_TRUE(vqtest::RemoveUnixLink(Subfolder(User(entry)) + L"\\linked"));
}

TEST_F(MaintenancePage, ALoaderFileGoneSinceTheButtonWasEnabledMakesTheClickDoNothing) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_FALSE(InstallDemoVersion(entry).empty());
  InstallPlugIn(AllUsers(entry));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(UninstallEnabled());
  // Deleted behind the program's back: the button keeps its enabled state, but the click looks at
  // the disk again.
  ASSERT_TRUE(RemovePath(Loader(AllUsers(entry))));
  // Not even the confirmation may appear, since neither folder has a loader file any more.
  ASSERT_NO_FATAL_FAILURE(ExpectNoMessageFrom(kUninstallId));
  EXPECT_TRUE(PathExists(Subfolder(AllUsers(entry)) + L"\\main.rb"));
}

TEST_F(MaintenancePage, PlugInFolderButtonOpensFolder1OrSaysItIsMissing) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_FALSE(InstallDemoVersion(entry).empty());
  ASSERT_TRUE(AddDataVersion(DataRoot::AllUsers, entry));
  InstallPlugIn(AllUsers(entry));
  // Removes the user's Plugins folder, so the path the button opens does not exist.
  ASSERT_TRUE(RemovePath(User(entry)));
  ASSERT_NO_FATAL_FAILURE(Start());
  // Only plug-in folder 2 holds the plug-in; the button still means folder 1, which is missing.
  ASSERT_NO_FATAL_FAILURE(ExpectMessage(kPluginFolderId, kOpenFailed));

  // With folder 1 there, the shell explores it and nothing is said.
  ASSERT_TRUE(CreateFolders(User(entry)));
  // Taken before the click, so that WaitForOpenedFolder passes over earlier openings.
  const size_t seen = OpenedFolders().size();
  ASSERT_NO_FATAL_FAILURE(ExpectNoMessageFrom(kPluginFolderId));
  EXPECT_EQ(WaitForOpenedFolder(seen), std::optional<std::wstring>(L"C:\\users\\张三\\AppData\\Roaming\\SketchUp\\SketchUp 2022\\SketchUp\\Plugins"));
}

TEST_F(MaintenancePage, SketchUpFolderButtonSelectsSketchUpOrExploresItsFolder) {
  // An installation folder with a comma in it, which would end explorer's /select, argument.
  const std::wstring withComma = L"C:\\Apps\\SketchUp 2021, Pro\\";
  ASSERT_TRUE(WriteFileBytes(withComma + L"SketchUp.exe", "MZ"));
  ASSERT_TRUE(AddRegistryVersion(L"SketchUp 2021", withComma));
  // This version has no SketchUp.exe in its folder, which the second half of the test relies on.
  ASSERT_EQ(InstallDemoVersion(L"SketchUp 2022"), L"C:\\Program Files\\SketchUp\\SketchUp 2022\\");
  ASSERT_NO_FATAL_FAILURE(Start());

  // SketchUp.exe there: the file manager is started with it selected, the path in quotes.
  ASSERT_TRUE(ClickButton(Button(kSketchUpFolderId)));
  const std::optional<std::wstring> explorer = TakeStartedCommandLine(program_.Id(), L"explorer.exe");
  ASSERT_TRUE(explorer.has_value()) << "no file manager was started";
  // Only the end of the command line is pinned, as the start depends on how explorer.exe is named.
  // The quotes keep the comma in the folder name from splitting the argument.
  EXPECT_THAT(*explorer, ::testing::EndsWith(L" /select,\"C:\\Apps\\SketchUp 2021, Pro\\SketchUp.exe\""));
  ASSERT_NO_FATAL_FAILURE(ExpectNoMessageFromTheLastClick());

  // Not there: the folder itself is explored.
  const size_t seen = OpenedFolders().size();
  // Item 1 is SketchUp 2022, because the list is sorted and the 2021 entry comes first.
  ASSERT_TRUE(ClickListItem(list_, 1));
  // The click is handled by another process; pressing the button too early could still act on the
  // 2021 entry.
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list_) == 1; }));
  ASSERT_NO_FATAL_FAILURE(ExpectNoMessageFrom(kSketchUpFolderId));
  EXPECT_EQ(WaitForOpenedFolder(seen), std::optional<std::wstring>(L"C:\\Program Files\\SketchUp\\SketchUp 2022\\"));
}

TEST_F(MaintenancePage, EnvironmentCheckReportsWhatItFinds) {
  // A Chinese installation path, the plug-in in both folders, a 2016 version, and the test's
  // Chinese user name: all five findings.
  const std::wstring entry = L"SketchUp 2016";
  const std::wstring dir = L"C:\\草图大师\\SketchUp 2016\\";
  // The folder is created without the trailing backslash that the registry entry carries.
  ASSERT_TRUE(CreateFolders(dir.substr(0, dir.size() - 1)));
  ASSERT_TRUE(AddRegistryVersion(entry, dir));
  ASSERT_TRUE(AddDataVersion(DataRoot::User, entry));
  ASSERT_TRUE(AddDataVersion(DataRoot::AllUsers, entry));
  InstallPlugIn(User(entry));
  InstallPlugIn(AllUsers(entry));
  ASSERT_NO_FATAL_FAILURE(Start());

  MessageBoxContent content;
  HWND box = ClickForBox(kCheckId, content);
  ASSERT_NE(box, nullptr);
  const std::wstring end = L"\r\n\r\n";
  EXPECT_EQ(content.caption, kTitle);
  EXPECT_EQ(content.text, L"1、草图大师所在路径包含中文文件夹，请重新安装" + end +
                              L"2、计算机用户名有中文，请勿安装到插件目录1(助手安装会自动判断)" + end +
                              L"3、计算机用户名有中文，插件目录1已装VorlinQuillo安装器，需卸载并装至插件目录2" + end +
                              L"4、两个插件目录都装有VorlinQuillo安装器，将导致无法加载，请卸载并重新安装" + end +
                              L"5、当前草图版本过低，可能不兼容，建议草图大师2017以上版本" + end);
  ASSERT_EQ(content.buttons.size(), 1u);
  EXPECT_EQ(content.buttons[0].id, IDOK);
  const std::wstring folder = ScreenshotFolder();
  if (!folder.empty()) SaveScreenshot(box, folder + L"environment-check.png");
  AnswerMessageBox(box, IDOK);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));

  // The check reads everything again at every run, and only reports.
  ASSERT_TRUE(RemovePath(Loader(User(entry))));
  box = ClickForBox(kCheckId, content);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(content.text, L"1、草图大师所在路径包含中文文件夹，请重新安装" + end +
                              L"2、计算机用户名有中文，请勿安装到插件目录1(助手安装会自动判断)" + end +
                              L"3、当前草图版本过低，可能不兼容，建议草图大师2017以上版本" + end);
  AnswerMessageBox(box, IDOK);
  // The check must leave the plug-in in folder 2 alone, even after reporting problems.
  EXPECT_TRUE(PathExists(Loader(AllUsers(entry))));
}

TEST_F(MaintenancePage, VendorWebsiteOpensTheSiteRoot) {
  ASSERT_FALSE(InstallDemoVersion(L"SketchUp 2021").empty());
  ASSERT_NO_FATAL_FAILURE(Start());
  const size_t seen = OpenedUrls().size();
  ASSERT_TRUE(ClickButton(Button(kWebsiteId)));
  EXPECT_EQ(WaitForOpenedUrl(seen), std::optional<std::wstring>(L"http://" + std::wstring(settings::kWebsiteHost) + L"/"));
  // Shown again once the shell has returned, which may be after the page's recorder has written.
  EXPECT_TRUE(WaitUntil([&] { return IsShown(main_); })) << "the main window did not come back";
}

// The two pages' lists follow each other by position, and the uninstall button follows the
// entry the user picked on either page.
TEST_F(MaintenancePage, SelectionIsKeptInStepWithTheInstallPage) {
  for (const wchar_t* entry : {L"SketchUp 2021", L"SketchUp 2022", L"SketchUp 2023"})
    ASSERT_FALSE(InstallDemoVersion(entry).empty());
  // Only the middle version has the plug-in, so each move of the selection to or from it must
  // switch the uninstall button.
  InstallPlugIn(User(L"SketchUp 2022"));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_THAT(ListItems(list_), ElementsAre(L"SketchUp 2021", L"SketchUp 2022", L"SketchUp 2023"));
  // The first entry is selected on loading. It is the 2021 version without the plug-in, so the
  // button starts disabled.
  EXPECT_EQ(ListSelection(list_), 0);
  EXPECT_FALSE(UninstallEnabled());

  ASSERT_TRUE(ClickListItem(list_, 1));
  // The other list and the button follow in another process, after the click has returned, so both
  // are waited for.
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(installList_) == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return UninstallEnabled(); }));

  ASSERT_TRUE(ClickListItem(list_, 2));
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(installList_) == 2; }));
  EXPECT_TRUE(WaitUntil([&] { return !UninstallEnabled(); }));

  // The same in the other direction: clicks on the install page must move this page's selection
  // and its button.
  ASSERT_TRUE(ClickTab(tabs_, 0));
  ASSERT_TRUE(WaitUntil([&] { return IsShown(installList_); }));
  ASSERT_TRUE(ClickListItem(installList_, 1));
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list_) == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return UninstallEnabled(); }));
  ASSERT_TRUE(ClickListItem(installList_, 0));
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list_) == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return !UninstallEnabled(); }));
}

// After the install page switched its listing method its list names other versions: the
// positions still follow each other, and the button follows the install page's entry.
TEST_F(MaintenancePage, AfterTheInstallPageSwitchedItsListingPositionsStillFollowEachOther) {
  for (const wchar_t* entry : {L"SketchUp 2021", L"SketchUp 2022"}) ASSERT_FALSE(InstallDemoVersion(entry).empty());
  ASSERT_TRUE(AddDataVersion(DataRoot::User, L"SketchUp 2019"));  // a data folder the registry does not know
  InstallPlugIn(User(L"SketchUp 2019"));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_THAT(ListItems(list_), ElementsAre(L"SketchUp 2021", L"SketchUp 2022"));

  ASSERT_TRUE(ClickTab(tabs_, 0));
  ASSERT_TRUE(WaitUntil([&] { return IsShown(installList_); }));
  // Exactly one such control is expected beside the list; clicking its centre switches the listing
  // method.
  std::vector<HWND> switchers = DescendantsByClass(GetParent(installList_), L"IconGroup");
  ASSERT_EQ(switchers.size(), 1u);
  ASSERT_TRUE(ClickAt(switchers[0], CenterOf(ClientRect(switchers[0]))));
  // The third entry is 2019, known only from its data folder, so the count shows that the switch
  // took place.
  ASSERT_TRUE(WaitUntil([&] { return ListCount(installList_) == 3; })) << "the listing did not switch";
  ASSERT_EQ(ListItemText(installList_, 0), L"SketchUp 2019");
  EXPECT_THAT(ListItems(list_), ElementsAre(L"SketchUp 2021", L"SketchUp 2022")) << "this page's list is never refilled";

  ASSERT_TRUE(ClickListItem(installList_, 0));
  // Position 0 is 2019 on the install page but 2021 on this one. The button becomes enabled
  // although 2021 has no plug-in, which shows that the install page's entry decides.
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list_) == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return UninstallEnabled(); })) << "SketchUp 2019 holds the plug-in";
  ASSERT_TRUE(ClickListItem(installList_, 1));
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list_) == 1; }));
  // Position 1 names different versions on the two pages, but neither 2021 nor 2022 has the
  // plug-in, so the button goes off again.
  EXPECT_TRUE(WaitUntil([&] { return !UninstallEnabled(); }));
}

}  // namespace
}  // namespace driver
