#pragma once
// The window-operations page on a hidden stand-in main window, with what a test reads of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/box_answerer.h"
#include "driver/tooltips.h"

namespace wintest {

// Runs everything this thread has been posted or sent so far.
void PumpMessages();

// A hidden top-level window standing for the main window.
HWND CreateMainWindow();

// Message boxes answered from a helper thread, and the tool text a tooltip holds for a control.
using driver::BoxAnswerer;
using driver::SeenBox;
using driver::TooltipTextOf;

class WindowPageTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the page (SetUp does it unless the test sets createInSetUp_ false); the deferred load
  // runs at the next pump.
  void CreatePage();

  std::vector<std::wstring> Texts() const;
  std::vector<HWND> Handles() const;
  int Selection() const;  // -1 when nothing is selected
  std::wstring FrameCaption(int id = 105) const;
  // What the page's window procedure receives when the button is clicked.
  void Click(int buttonId);
  // A selection made by the user: the list box selects, then tells its parent.
  void SelectAsUser(int index);

  bool createInSetUp_ = true;
  HWND main_ = nullptr;
  HWND page_ = nullptr;
  HWND list_ = nullptr;
};

}  // namespace wintest
