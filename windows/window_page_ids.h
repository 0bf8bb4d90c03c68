#pragma once
// Control ids of the window-operations page Form4, with the names of its design.
namespace form4 {

constexpr int kList1 = 102;     // the SketchUp windows
constexpr int kCommand1 = 103;  // "刷新列表": lists the windows again
constexpr int kFrame1 = 105;    // frame around List1; tells the outcome of the last refresh
constexpr int kFrame2 = 106;    // frame "窗口管理" around the operation buttons
// The control array Command2: the button ids by index, the index being the operation number.
constexpr int kCommand2[] = {104, 107, 108, 109, 110, 111, 112};
constexpr int kCommand2Count = sizeof(kCommand2) / sizeof(kCommand2[0]);

}  // namespace form4
