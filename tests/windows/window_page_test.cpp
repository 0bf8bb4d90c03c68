// The page's window and controls as the platform shows them, and its deferred load.
#include "windows/window_page.h"

#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui/dpi.h"
#include "windows/page_fixture.h"
#include "windows/standin.h"

namespace wintest {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

std::wstring ClassOf(HWND window) {
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  return name;
}

std::wstring TextOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

// Maps the screen rectangle into the parent's client area by treating the RECT as two points. With
// the parent's client origin at (50,60) on screen, a control at (65,96) comes out at (15,36).
RECT RectInParent(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::wstring FontFace(HWND window) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  LOGFONTW logFont{};
  // WM_GETFONT returns null for a control that was never given a font; the marker then fails the
  // face comparison instead of passing unnoticed. The font still belongs to the page, so it is not
  // deleted here.
  if (!font || !GetObjectW(font, sizeof(logFont), &logFont)) return L"<none>";
  return logFont.lfFaceName;
}

// One expected control. Positions and sizes are design units, which the layout test scales to the
// current DPI before comparing.
struct ControlRow {
  int id;
  const wchar_t* cls;
  int x, y, width, height;
  const wchar_t* caption;
  const wchar_t* tooltip;  // null: none
};

// Row order is the expected tab order, so a new control has to be entered at its place in that
// order. Ids 105 and 106 have no row because the frames are not windows.
const ControlRow kWindowedControls[] = {
    {102, L"ListBox", 15, 36, 193, 185, L"", nullptr},
    {103, L"Button", 232, 41, 80, 30, L"刷新列表", L"刷新窗口列表"},
    {104, L"Button", 317, 41, 80, 30, L"重置位置", L"将窗口移到屏幕左上角"},
    {107, L"Button", 232, 89, 80, 30, L"窗口置顶", L"将窗口位于顶层"},
    {108, L"Button", 317, 89, 80, 30, L"取消置顶", L"取消窗口顶层"},
    {109, L"Button", 232, 137, 80, 30, L"禁用窗口", L"使窗口不接收鼠标键盘操作"},
    {110, L"Button", 317, 137, 80, 30, L"解除禁用", L"使窗口接收鼠标键盘操作"},
    {111, L"Button", 232, 186, 80, 30, L"抖动窗口", L"标记窗口位置"},
    {112, L"Button", 317, 186, 80, 30, L"关闭窗口", L"关掉窗口"},
};

using WindowPageLayoutTest = WindowPageTest;

TEST_F(WindowPageLayoutTest, ThePageIsAHiddenChildFormOfItsParent) {
  EXPECT_EQ(ClassOf(page_), L"VorlinQuillo安装器_Form4");
  EXPECT_EQ(TextOf(page_), L"窗口管理");
  EXPECT_EQ(GetParent(page_), main_);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(page_, GWL_STYLE));
  const DWORD wanted = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  // Masked, so styles beyond the wanted ones are allowed; visibility is checked separately because
  // the page must start hidden.
  EXPECT_EQ(style & wanted, wanted);
  EXPECT_FALSE(style & WS_VISIBLE);
  EXPECT_TRUE(GetWindowLongW(page_, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  const RECT rect = RectInParent(page_);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, ui::ScaleX(416));
  EXPECT_EQ(rect.bottom, ui::ScaleY(239));
}

TEST_F(WindowPageLayoutTest, TheControlsStandAsDesignedInTabOrder) {
  std::vector<int> order;
  // Walks the children from the top of the Z-order down, which is the order dialog navigation tabs
  // through. Comparing the whole sequence also catches a child window that has no row in the
  // table.
  for (HWND child = GetWindow(page_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    order.push_back(GetDlgCtrlID(child));
  std::vector<int> designed;
  for (const ControlRow& row : kWindowedControls) designed.push_back(row.id);
  EXPECT_THAT(order, ElementsAreArray(designed));

  for (const ControlRow& row : kWindowedControls) {
    SCOPED_TRACE(testing::Message() << "control " << row.id);
    HWND control = GetDlgItem(page_, row.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ClassOf(control), row.cls);
    EXPECT_EQ(TextOf(control), row.caption);
    const RECT rect = RectInParent(control);
    EXPECT_EQ(rect.left, ui::ScaleX(row.x));
    EXPECT_EQ(rect.top, ui::ScaleY(row.y));
    // Width and height are scaled on their own, not as the difference of scaled edges, since
    // rounding could make the two differ by a pixel.
    EXPECT_EQ(rect.right - rect.left, ui::ScaleX(row.width));
    EXPECT_EQ(rect.bottom - rect.top, ui::ScaleY(row.height));
    const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_TRUE(style & WS_TABSTOP);
    EXPECT_EQ(FontFace(control), L"Microsoft YaHei");
    if (row.tooltip)
      EXPECT_EQ(TooltipTextOf(control), std::wstring(row.tooltip));
    else
      EXPECT_EQ(TooltipTextOf(control), std::nullopt);
  }

  HWND list = GetDlgItem(page_, 102);
  const DWORD listStyle = static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
  EXPECT_TRUE(listStyle & LBS_NOINTEGRALHEIGHT);
  EXPECT_TRUE(listStyle & LBS_NOTIFY);
  EXPECT_FALSE(listStyle & LBS_SORT);
  EXPECT_TRUE(GetWindowLongW(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), ui::ScaleY(18));
  // The list box shows its vertical scroll bar only while the items overflow it.
  for (int i = 0; i < 40; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"item"));
  // Forty items of 18 units need 720, far more than the list's height of 185, so the scroll bar
  // has to be showing.
  EXPECT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
  for (int id = 103; id <= 112; ++id) {
    HWND button = GetDlgItem(page_, id);
    // Skips only the frames' ids 105 and 106: the loop over the table has already asserted that
    // the other ids in this range exist.
    if (!button) continue;
    const DWORD style = static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE));
    // BS_PUSHBUTTON is 0, so it cannot be tested as a bit; the type field is masked out and
    // compared.
    EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON)) << "button " << id;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so a test for non-zero would also accept a
    // button aligned to one side.
    EXPECT_EQ(style & BS_CENTER, static_cast<DWORD>(BS_CENTER)) << "button " << id;
  }
  EXPECT_EQ(GetDlgItem(page_, 105), nullptr) << "the frames are drawn, not windows";
  EXPECT_EQ(GetDlgItem(page_, 106), nullptr);
  EXPECT_EQ(FrameCaption(106), L"窗口管理");
}

class WindowPageLoadTest : public WindowPageTest {
 protected:
  WindowPageLoadTest() { createInSetUp_ = false; }
};

// The page is built hidden, after the first paint of the main window: it leaves the focus where
// the user has it.
TEST_F(WindowPageLoadTest, TheDeferredLoadFillsTheListAndThePageTakesNoFocus) {
  StandIn sketchup(L"SketchUp.exe", L"--window --title \"First 模型\" --window --title Second");
  ASSERT_TRUE(sketchup.Started());
  const HWND focus = GetFocus();
  CreatePage();
  // Before the load step runs: the list is empty and the frame shows its first caption.
  EXPECT_THAT(Texts(), IsEmpty());
  EXPECT_EQ(FrameCaption(), L"选择操作窗口");
  PumpMessages();
  EXPECT_EQ(GetFocus(), focus);
  EXPECT_THAT(Handles(), testing::UnorderedElementsAre(sketchup.Window(0), sketchup.Window(1)));
  EXPECT_EQ(Selection(), 0);
  EXPECT_EQ(FrameCaption(), L"选择操作窗口");
}

TEST_F(WindowPageLoadTest, OnlyTheRoutedNotificationsDoAnything) {
  StandIn sketchup(L"SketchUp.exe", L"--window --title One --window --title Two");
  ASSERT_TRUE(sketchup.Started());
  CreatePage();
  PumpMessages();
  ASSERT_EQ(Texts().size(), 2u);
  // A double click on the list, a selection change from a button id and a focus notification
  // from a button neither change the tooltip nor refresh.
  SendMessageW(list_, LB_SETCURSEL, 1, 0);
  // Item 1 is selected beforehand as a marker: a refresh would move the selection back to 0, and a
  // handled selection change would give the list a tooltip. The page therefore has to check both
  // the control id and the notification code.
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(102, LBN_DBLCLK), reinterpret_cast<LPARAM>(list_));
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(103, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list_));
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(103, BN_SETFOCUS), 0);
  EXPECT_EQ(TooltipTextOf(list_), std::nullopt);
  EXPECT_EQ(Selection(), 1);
  // The same item, now announced by the list's own selection change, does set the tooltip, which
  // shows that the checks above could have failed.
  SelectAsUser(1);
  EXPECT_EQ(TooltipTextOf(list_), Texts()[1]);
}

}  // namespace
}  // namespace wintest
