// The driver against a small window program of its own: what it reads matches what the program
// shows, and its clicks reach the program as a person's would (each notification the program
// receives shows in a mirror label).
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>
#include <shellapi.h>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "driver/driver.h"

namespace driver {
namespace {

using ::testing::ElementsAre;

// Start finds the fixture's window by this class name and caption, and ReadsWindowProperties
// compares both with what it reads back, so they must match what the fixture program uses.
const wchar_t kClass[] = L"VqDriverFixture";
const wchar_t kCaption[] = L"驱动夹具";

// A pixel of a picture file, decoded by GDI+; nothing when it cannot be read.
std::optional<COLORREF> PixelOfPicture(const std::wstring& path, int x, int y) {
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return std::nullopt;
  std::optional<COLORREF> pixel;
  {
    // Declared in a block of its own so that the bitmap is destroyed before GdiplusShutdown: GDI+
    // objects must not outlive the library's session.
    Gdiplus::Bitmap picture(path.c_str());
    Gdiplus::Color color;
    // Coordinates outside the picture make GetPixel fail and leave the result empty, just as an
    // unreadable file does. RGB drops the alpha value, so the result compares directly with a
    // COLORREF.
    if (picture.GetLastStatus() == Gdiplus::Ok && picture.GetPixel(x, y, &color) == Gdiplus::Ok)
      pixel = RGB(color.GetR(), color.GetG(), color.GetB());
  }
  Gdiplus::GdiplusShutdown(token);
  return pixel;
}

class DriverTest : public ::testing::Test {
 protected:
  // Returns void because gtest's ASSERT macros need that; a failed one leaves this function, not
  // the calling test. A test may call it again: program_ and window_ then stand for the new run.
  void Start(const std::wstring& arguments = {}) {
    program_ = StartProgram(ProgramPath(), arguments);
    ASSERT_TRUE(program_.Started()) << "could not start " << ProgramPath();
    window_ = WaitForTopWindow(kClass, kCaption, program_.Id());
    ASSERT_NE(window_, nullptr);
  }
  HWND Control(int id) { return ChildById(window_, id); }
  // Waits until the mirror label shows the text the program set when its notification came.
  bool MirrorShows(int id, const std::wstring& text) {
    // The fixture handles its notifications in another process, so the label is read again until
    // it matches or the wait runs out. On false, most callers print the text it really had.
    return WaitUntil([&] { return WindowText(Control(id)) == text; });
  }

  Program program_;
  HWND window_ = nullptr;
};

TEST(ProcessPaths, UnixPathsBecomeDriveZ) {
  EXPECT_EQ(WindowsPathFromUnix(L"/work/main/build/x.exe"), L"Z:\\work\\main\\build\\x.exe");
  EXPECT_EQ(WindowsPathFromUnix(L"C:\\vq-tools\\a.exe"), L"C:\\vq-tools\\a.exe");
}

TEST_F(DriverTest, ExitCodeAfterCloseAndKill) {
  Start(L"/exit 7");
  // The code 7 given on the command line must not be reported before the process has really ended.
  EXPECT_FALSE(program_.WaitForExit(300).has_value()) << "still running: the bounded wait gives up";
  PostMessageW(window_, WM_CLOSE, 0, 0);
  EXPECT_EQ(program_.WaitForExit(), std::optional<DWORD>(7));

  Start();
  program_.Kill();
  // Nothing waits between Kill and these two checks, so Kill must not return before the process
  // and its window are gone.
  EXPECT_FALSE(program_.IsRunning());
  EXPECT_FALSE(IsWindow(window_));
}

// Ended as a crash ends it, while the test neither waited for it nor killed it: the test fails
// with the exit code, whatever it checks afterwards.
TEST(ProgramEnd, AnEndTheTestDidNotCauseFailsTheTest) {
  // The macro passes when the block adds exactly one non-fatal failure containing the text.
  // Program is local to the block, so its destructor runs before the macro counts. The text
  // follows the format of FailForUnexpectedEnd in e2e_main.cpp: "0x", then the code in lower-case
  // hex. The macro sees failures of this thread, so the report must be made on it.
  EXPECT_NONFATAL_FAILURE(
      {
        Program program = StartProgram(ProgramPath());
        WaitForTopWindow(kClass, kCaption, program.Id());
        TerminateProcess(program.Handle(), 0xC0000005);
        WaitForSingleObject(program.Handle(), kDefaultTimeoutMs);
      },
      "exit code 0xc0000005");
}

TEST_F(DriverTest, StartingAMissingProgramFails) {
  EXPECT_FALSE(StartProgram(L"C:\\nowhere\\missing.exe").Started());
  EXPECT_EQ(WaitForTopWindow(L"NoSuchClass", L"", 0, 200), nullptr);
}

TEST_F(DriverTest, ReadsWindowProperties) {
  Start();
  EXPECT_EQ(ClassName(window_), kClass);
  EXPECT_EQ(WindowText(window_), kCaption);
  // WS_THICKFRAME is in the mask but not in the expected value: the window must have a caption and
  // a system menu and must not be resizable.
  EXPECT_EQ(Style(window_) & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME), DWORD(WS_CAPTION | WS_SYSMENU));
  EXPECT_TRUE(IsShown(window_));
  EXPECT_TRUE(IsEnabled(window_));
  RECT outer = WindowRect(window_);
  // These are the sizes at normal DPI; LogPixelsReachesANewProcess expects the same window one and
  // a half times as large.
  EXPECT_EQ(outer.left, 40);
  EXPECT_EQ(outer.top, 50);
  EXPECT_EQ(Width(outer), 420);
  EXPECT_EQ(Height(outer), 320);
  EXPECT_LT(Width(ClientRect(window_)), 420);
  HWND list = Control(201);
  EXPECT_EQ(ClassName(list), L"ListBox");
  EXPECT_EQ(ControlId(list), 201);
  EXPECT_EQ(RectInParent(list).left, 10);
  EXPECT_EQ(ChildrenByClass(window_, L"Button").size(), 2u);
  EXPECT_EQ(DescendantsByClass(window_, STATUSCLASSNAMEW).size(), 1u);
  EXPECT_EQ(ProcessOf(window_), program_.Id());
}

TEST_F(DriverTest, ListBoxReadAndClickedAsAPersonWould) {
  Start();
  HWND list = Control(201);
  EXPECT_THAT(ListItems(list), ElementsAre(L"甲一", L"乙二", L"丙三", L"丁四", L"戊五", L"己六", L"庚七"));
  EXPECT_EQ(ListSelection(list), -1);
  EXPECT_EQ(ListItemData(list, 3), 1003);
  ASSERT_TRUE(ListItemRect(list, 0).has_value());

  ASSERT_TRUE(ClickListItem(list, 2));
  // The mirror shows the selected index, then a number that grows with each notification:
  // "sel=2:1" here, "sel=6:2" after the next click. A click that notified twice would upset the
  // second number.
  EXPECT_TRUE(MirrorShows(202, L"sel=2:1")) << WindowText(Control(202));
  EXPECT_EQ(ListSelection(list), 2);
  // The last item lies below the visible part: the list is scrolled before the click.
  ASSERT_TRUE(ClickListItem(list, 6));
  EXPECT_TRUE(MirrorShows(202, L"sel=6:2")) << WindowText(Control(202));
  // The seven items have indexes 0 to 6, so 7 is the first that must be refused.
  EXPECT_FALSE(ClickListItem(list, 7));
}

TEST_F(DriverTest, ListBoxClickThroughTheInputQueue) {
  Start();
  HWND list = Control(201);
  std::optional<RECT> item = ListItemRect(list, 1);
  ASSERT_TRUE(item.has_value());
  ASSERT_TRUE(InputClickAt(list, CenterOf(*item)));
  EXPECT_TRUE(MirrorShows(202, L"sel=1:1")) << WindowText(Control(202));
}

TEST_F(DriverTest, TabControlReadAndClicked) {
  Start();
  HWND tab = Control(301);
  EXPECT_EQ(TabCount(tab), 3);
  EXPECT_THAT(TabTexts(tab), ElementsAre(L"第一页", L"第二页", L"第三页"));
  EXPECT_EQ(TabSelection(tab), 0);
  std::optional<RECT> first = TabItemRect(tab, 0), second = TabItemRect(tab, 1);
  ASSERT_TRUE(first && second);
  // Neighbouring tabs may overlap slightly, hence the two pixels of tolerance.
  EXPECT_LE(first->right, second->left + 2);

  ASSERT_TRUE(ClickTab(tab, 2));
  EXPECT_TRUE(MirrorShows(302, L"tab=2:1")) << WindowText(Control(302));
  EXPECT_EQ(TabSelection(tab), 2);
}

TEST_F(DriverTest, StatusBarReadAndClicked) {
  Start();
  HWND status = Control(401);
  EXPECT_EQ(StatusPanelCount(status), 3);
  // A right edge of -1 means that the last panel reaches to the end of the bar.
  EXPECT_THAT(StatusPanelEdges(status), ElementsAre(100, 220, -1));
  // In a status bar text a leading tab centres what follows; the driver returns the text with the
  // tab still in it.
  EXPECT_EQ(StatusPanelText(status, 0), L"\t链接");
  EXPECT_EQ(StatusPanelText(status, 1), L"普通");
  EXPECT_EQ(StatusPanelText(status, 2), L"末尾");
  EXPECT_EQ(StatusPanelStyle(status, 0), UINT(SBT_POPOUT));
  EXPECT_EQ(StatusPanelStyle(status, 1), 0u);
  std::optional<RECT> panel = StatusPanelRect(status, 1);
  ASSERT_TRUE(panel.has_value());
  EXPECT_NEAR(panel->right, 220, 2);

  // Each of the three clicks expects a text different from the one before, so a label left from an
  // earlier click cannot pass for a new answer.
  ASSERT_TRUE(ClickStatusPanel(status, 1));
  EXPECT_TRUE(MirrorShows(402, L"panel=1")) << WindowText(Control(402));
  ASSERT_TRUE(ClickStatusPanel(status, 0));
  EXPECT_TRUE(MirrorShows(402, L"panel=0")) << WindowText(Control(402));
  ASSERT_TRUE(RightClickStatusPanel(status, 2));
  EXPECT_TRUE(MirrorShows(402, L"rpanel=2")) << WindowText(Control(402));
}

TEST_F(DriverTest, TooltipOfAControl) {
  Start();
  ASSERT_EQ(TooltipWindows(program_.Id()).size(), 1u);
  EXPECT_EQ(TooltipTextOf(Control(501)), std::optional<std::wstring>(L"按钮的提示"));
  EXPECT_EQ(TooltipTextOf(Control(503)), std::nullopt);
}

TEST_F(DriverTest, ButtonsClicked) {
  Start();
  ASSERT_TRUE(ClickButton(Control(501)));
  EXPECT_TRUE(MirrorShows(502, L"clicks=1"));
  RECT button = ClientRect(Control(501));
  ASSERT_TRUE(ClickAt(Control(501), CenterOf(button)));
  EXPECT_TRUE(MirrorShows(502, L"clicks=2"));
}

TEST_F(DriverTest, MessageBoxReadAndAnswered) {
  Start();
  EXPECT_TRUE(MessageBoxes(program_.Id()).empty());
  ASSERT_TRUE(ClickButton(Control(503)));
  // The fixture's thread stays in the box until it is answered, so ClickButton must return without
  // waiting for the click to be fully handled.
  HWND box = WaitForMessageBox(program_.Id());
  ASSERT_NE(box, nullptr);
  MessageBoxContent content = ReadMessageBox(box);
  EXPECT_EQ(content.caption, L"夹具消息");
  EXPECT_EQ(content.text, L"要继续吗？");
  ASSERT_EQ(content.buttons.size(), 2u);
  EXPECT_EQ(content.buttons[0].id, IDOK);
  EXPECT_EQ(content.buttons[1].id, IDCANCEL);
  EXPECT_FALSE(AnswerMessageBox(box, IDYES)) << "no such button";
  ASSERT_TRUE(AnswerMessageBox(box, IDCANCEL));
  EXPECT_TRUE(MirrorShows(504, L"answer=2"));
  // The old box must be gone before the button is clicked again, or the next WaitForMessageBox
  // could find it instead of the new one.
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));

  ASSERT_TRUE(ClickButton(Control(503)));
  box = WaitForMessageBox(program_.Id());
  ASSERT_NE(box, nullptr);
  // The label is read from the box because the system words its buttons in its own language.
  ASSERT_TRUE(ClickMessageBoxButton(box, ReadMessageBox(box).buttons[0].text));
  EXPECT_TRUE(MirrorShows(504, L"answer=1"));
}

TEST_F(DriverTest, BriefHideSeenByTheVisibilityWatch) {
  Start();
  // The watch must exist before the window is hidden, or it would miss the first change.
  VisibilityWatch watch(window_);
  ShowWindowAsync(window_, SW_HIDE);
  // The 30 ms begin once the watch has seen the hide, however late a busy machine lets it look.
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(window_) && watch.Changes().size() == 1; }));
  Sleep(30);
  ShowWindowAsync(window_, SW_SHOWNA);
  ASSERT_TRUE(WaitUntil([&] { return watch.Changes().size() == 2; }));
  std::vector<VisibilityChange> changes = watch.Changes();
  EXPECT_FALSE(changes[0].visible);
  EXPECT_TRUE(changes[1].visible);
  // Slightly less than the 30 ms slept, to allow for timer and polling granularity; the upper
  // limit is wide for a slow machine.
  EXPECT_GE(watch.LongestHiddenMs(), 28.0);
  EXPECT_LT(watch.LongestHiddenMs(), 2000.0);
}

TEST_F(DriverTest, DrawnCaptionAskedOfTheForm) {
  Start();
  EXPECT_EQ(DrawnCaption(window_, 7), std::optional<std::wstring>(L"夹具画的字"));
  EXPECT_EQ(DrawnCaption(window_, 8), std::nullopt);
}

TEST_F(DriverTest, ScreenshotCroppedToTheWindow) {
  Start();
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  std::wstring folder = ScreenshotFolder();
  ASSERT_FALSE(folder.empty());
  std::wstring path = folder + L"driver-fixture.png";
  // A picture from an earlier run would otherwise satisfy the checks below.
  RemovePath(path);
  ASSERT_TRUE(WaitUntil([&] { return SaveScreenshot(window_, path); }));
  std::optional<std::string> png = ReadFileBytes(path);
  ASSERT_TRUE(png && png->size() > 24);
  EXPECT_EQ(png->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // PNG stores numbers with the high byte first: 420 is 00 00 01 A4, that is 1 * 256 + 164.
  // Reading through unsigned char keeps bytes such as A4 from turning negative. The size check
  // above covers the last byte read, at offset 23.
  auto be32 = [&](size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(png->data() + at);
    return (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
  };
  EXPECT_EQ(be32(16), 420);  // IHDR width and height: the window's outer size
  EXPECT_EQ(be32(20), 320);

  // The marker patch the window paints must be in the picture where the window has it.
  RECT outer = WindowRect(window_), client = ClientRectOnScreen(window_);
  // The patch is at (320, 20) in the client area, but the picture starts at the window's outer
  // corner, so the border and caption are added. With a client area 3 right of and 25 below that
  // corner, the pixel is (323, 45).
  std::optional<COLORREF> seen = PixelOfPicture(path, client.left - outer.left + 320, client.top - outer.top + 20);
  EXPECT_EQ(seen, std::optional<COLORREF>(RGB(0x12, 0x80, 0xE0)));
  EXPECT_TRUE(SaveScreenshot(nullptr, folder + L"driver-screen.png"));
}

TEST_F(DriverTest, LogPixelsReachesANewProcess) {
  {
    // 144 is 1.5 times the usual 96 DPI: 420 becomes 630, 320 becomes 480 and the panel edge 220
    // becomes 330, while -1 is no length and stays. The override must be in place before Start,
    // and the program is closed before the block ends it.
    LogPixelsOverride dpi(144);
    ASSERT_TRUE(dpi.Applied());
    Start();
    RECT outer = WindowRect(window_);
    EXPECT_EQ(Width(outer), 630);
    EXPECT_EQ(Height(outer), 480);
    EXPECT_EQ(outer.left, 60);
    EXPECT_THAT(StatusPanelEdges(Control(401)), ElementsAre(150, 330, -1));
    PostMessageW(window_, WM_CLOSE, 0, 0);
    ASSERT_TRUE(program_.WaitForExit().has_value());
  }
  EXPECT_NE(ReadLogPixels(), std::optional<DWORD>(144)) << "the override puts the old value back";
  Start();
  EXPECT_EQ(Width(WindowRect(window_)), 420);
}

TEST(OpenedUrls, TheShellReachesTheRecorder) {
  size_t before = OpenedUrls().size();
  ShellExecuteW(nullptr, L"open", L"http://127.0.0.1:9/驱动/a?b=1", nullptr, nullptr, SW_SHOWNORMAL);
  EXPECT_EQ(WaitForOpenedUrl(before), std::optional<std::wstring>(L"http://127.0.0.1:9/驱动/a?b=1"));
  // One open must be recorded once: past the new entry nothing more may turn up.
  EXPECT_EQ(WaitForOpenedUrl(before + 1, 300), std::nullopt);
}

TEST(DemoSketchUp, RegistryAndDataFolders) {
  std::wstring folder = InstallDemoVersion(L"SketchUp 2021");
  ASSERT_EQ(folder, L"C:\\Program Files\\SketchUp\\SketchUp 2021\\");
  EXPECT_TRUE(IsFolder(folder));
  wchar_t value[MAX_PATH] = {};
  // RegGetValueW takes the size in bytes, not in characters.
  DWORD size = sizeof(value);
  // The null value name reads the key's default value, where AddRegistryVersion puts the folder.
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SketchUp\\SketchUp 2021\\InstallLocation", nullptr,
                         RRF_RT_REG_SZ, nullptr, value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(value), folder);
  std::wstring plugins = PluginsFolder(DataRoot::User, L"SketchUp 2021");
  EXPECT_EQ(plugins, EnvironmentValue(L"APPDATA") + L"\\SketchUp\\SketchUp 2021\\SketchUp\\Plugins");
  EXPECT_TRUE(IsFolder(plugins));
  EXPECT_TRUE(AddDataVersion(DataRoot::AllUsers, L"SketchUp 2019", false));
  EXPECT_TRUE(IsFolder(EnvironmentValue(L"ALLUSERSPROFILE") + L"\\SketchUp\\SketchUp 2019"));
  EXPECT_TRUE(WriteFileBytes(plugins + L"\\vorlin_yun_quillo_toolbar.rb", "# loader\n"));
  EXPECT_EQ(ReadFileBytes(plugins + L"\\vorlin_yun_quillo_toolbar.rb"), std::optional<std::string>("# loader\n"));

  ASSERT_TRUE(RemoveDemoVersions());
  base::UniqueKey key;
  // The SketchUp key itself must be gone, not just the version below it.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SketchUp", 0, KEY_READ, key.put()), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(PathExists(plugins));
  EXPECT_FALSE(PathExists(folder));
  EXPECT_FALSE(PathExists(EnvironmentValue(L"ALLUSERSPROFILE") + L"\\SketchUp"));
}

}  // namespace
}  // namespace driver
