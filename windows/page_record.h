#pragma once
// The window-operations page's record and its control ids, shared by the page, the list and the
// operations.
#include <windows.h>

namespace ui {
struct Drawn;
struct Form;
}  // namespace ui

constexpr int kList1Id = 102;
constexpr int kCommand1Id = 103;  // "刷新列表"
constexpr int kFrame1Id = 105;
constexpr int kFrame2Id = 106;
// The control array Command2: the button ids by index, the index being the operation number.
constexpr int kCommand2Ids[] = {104, 107, 108, 109, 110, 111, 112};
constexpr int kOperationCount = sizeof(kCommand2Ids) / sizeof(kCommand2Ids[0]);

struct WindowPage {
  ui::Form* form = nullptr;    // Form4; null before creation and after destruction
  HWND list = nullptr;         // List1: the window entries
  ui::Drawn* frame = nullptr;  // Frame1, whose caption tells the outcome of the last refresh
};

// The one page record; emptied when the page's window is destroyed.
WindowPage& TheWindowPage();
