#pragma once
// The seven operations of the page's Command2 buttons on a SketchUp window.
#include <windows.h>

enum class WindowOperation {
  kResetPosition = 0,  // "重置位置"
  kPinOnTop = 1,       // "窗口置顶"
  kUnpin = 2,          // "取消置顶"
  kDisable = 3,        // "禁用窗口"
  kEnable = 4,         // "解除禁用"
  kShake = 5,          // "抖动窗口"
  kClose = 6,          // "关闭窗口"
};

// Applies the operation to target while its program answers: a hung SketchUp would block the
// calls for good, and the page goes on without them instead.
void ApplyWindowOperation(WindowOperation operation, HWND target);
