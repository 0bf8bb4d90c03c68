// Where the kit lets the keyboard focus go, in-process: the Tab stops of a window with a shown and
// a hidden page, and a control that is disabled while it has the focus.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "support/kit_environment.h"
#include "ui/control.h"
#include "ui/focus.h"
#include "ui/form.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new vqtest::KitEnvironment);

ui::Form* MakeForm(const wchar_t* name, HWND parent, DWORD style) {
  ui::FormSpec design;
  design.name = name;
  design.width = 300;
  design.height = 200;
  design.style = style;
  design.exStyle = WS_EX_CONTROLPARENT;
  design.parent = parent;
  return ui::CreateForm(design);
}

HWND AddButton(ui::Form& form, int id, DWORD extraStyle = 0) {
  ui::ControlSpec button;
  button.keyword = L"BUTTON";
  button.id = id;
  button.caption = L"按钮";
  button.y = id % 100 * 30, button.width = 80, button.height = 24;
  button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | extraStyle;
  return ui::AddControl(form, button);
}

// A top-level window with two pages: the first shown with buttons 101 to 103 (102 disabled), the
// second hidden with 201 and 202, as the main window holds its tabs' pages.
class FocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = MakeForm(L"FocusMain", nullptr, WS_POPUP | WS_CAPTION);
    ASSERT_NE(main_, nullptr);
    shown_ = MakeForm(L"FocusShown", main_->hwnd, WS_CHILD | WS_VISIBLE);
    hidden_ = MakeForm(L"FocusHidden", main_->hwnd, WS_CHILD);
    ASSERT_TRUE(shown_ && hidden_);
    for (int id : {101, 102, 103}) buttons_.push_back(AddButton(*shown_, id, id == 102 ? WS_DISABLED : 0));
    for (int id : {201, 202}) buttons_.push_back(AddButton(*hidden_, id));
    for (HWND b : buttons_) ASSERT_NE(b, nullptr);
    ShowWindow(main_->hwnd, SW_SHOW);
    SetForegroundWindow(main_->hwnd);
  }
  void TearDown() override {
    if (main_) DestroyWindow(main_->hwnd);
  }
  HWND Button(int id) const { return GetDlgItem(id / 100 == 1 ? shown_->hwnd : hidden_->hwnd, id); }

  ui::Form* main_ = nullptr;
  ui::Form* shown_ = nullptr;
  ui::Form* hidden_ = nullptr;
  std::vector<HWND> buttons_;
};

TEST_F(FocusTest, TabStopsAreTheEnabledControlsOfTheShownPageOnly) {
  EXPECT_EQ(ui::FirstTabStop(main_->hwnd), Button(101));
  struct Case {
    int from;  // 0: no control
    int next;
  } cases[] = {
      {0, 101},
      {101, 103},  // 102 is disabled
      {102, 103},  // a disabled control still knows its place
      {103, 101},  // wraps, past the hidden page
      {201, 101},  // from the hidden page: the first stop that shows
      {202, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(ui::NextTabStop(main_->hwnd, c.from ? Button(c.from) : nullptr), Button(c.next));
  }
  EXPECT_EQ(ui::FocusTarget(main_->hwnd, Button(103)), Button(103)) << "a control that can take it keeps it";
  EXPECT_EQ(ui::FocusTarget(main_->hwnd, Button(102)), Button(103));
  EXPECT_EQ(ui::FocusTarget(main_->hwnd, Button(201)), Button(101));
  EXPECT_FALSE(ui::CanTakeFocus(Button(201)));

  // The page shown and the other hidden, as a tab change does: its first stop, or where it was.
  ShowWindow(shown_->hwnd, SW_HIDE);
  ShowWindow(hidden_->hwnd, SW_SHOW);
  EXPECT_EQ(ui::FirstTabStop(main_->hwnd), Button(201));
  EXPECT_FALSE(ui::CanTakeFocus(Button(101)));
  // Shown but inside a disabled page: out of reach too.
  EnableWindow(hidden_->hwnd, FALSE);
  EXPECT_FALSE(ui::InReach(Button(201)));
  EXPECT_EQ(ui::FirstTabStop(main_->hwnd), nullptr);
}

TEST_F(FocusTest, DisablingTheFocusedControlMovesTheFocusToTheNextStop) {
  SetFocus(Button(103));
  ASSERT_EQ(GetFocus(), Button(103));
  ui::EnableControl(Button(103), false);
  EXPECT_EQ(GetFocus(), Button(101));
  // Disabling a control without the focus leaves the focus alone.
  ui::EnableControl(Button(103), true);
  ui::EnableControl(Button(103), false);
  EXPECT_EQ(GetFocus(), Button(101));
}

// Another window active meanwhile, as a message box is: back on the control that had the focus,
// or, when that one was disabled or hidden meanwhile, on the stop after it.
TEST_F(FocusTest, ActivationGivesTheFocusBackOrToTheNextStop) {
  ui::Form* other = MakeForm(L"FocusOther", nullptr, WS_POPUP | WS_CAPTION | WS_VISIBLE);
  ASSERT_NE(other, nullptr);
  struct Case {
    const char* meanwhile;
    void (*change)(HWND control);
    int back;
  } cases[] = {
      {"nothing", [](HWND) {}, 103},
      {"disabled", [](HWND c) { EnableWindow(c, FALSE); }, 101},
      {"hidden", [](HWND c) { ShowWindow(c, SW_HIDE); }, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meanwhile);
    ShowWindow(Button(103), SW_SHOW);
    EnableWindow(Button(103), TRUE);
    SetActiveWindow(main_->hwnd);
    SetFocus(Button(103));
    ASSERT_EQ(GetFocus(), Button(103));
    SetActiveWindow(other->hwnd);
    ASSERT_EQ(GetActiveWindow(), other->hwnd);
    c.change(Button(103));
    SetActiveWindow(main_->hwnd);
    EXPECT_EQ(GetFocus(), Button(c.back));
  }
  DestroyWindow(other->hwnd);
}

}  // namespace
