#pragma once
// The seven operations of the page's Command2 buttons on the selected window entry.
#include <windows.h>

enum WindowOperation {
  kResetPosition = 0,  // "重置位置"
  kPinOnTop = 1,       // "窗口置顶"
  kUnpin = 2,          // "取消置顶"
  kDisable = 3,        // "禁用窗口"
  kEnable = 4,         // "解除禁用"
  kShake = 5,          // "抖动窗口"
  kClose = 6,          // "关闭窗口"
};

// Applies operation (a Command2 index) to the window of List1's selected entry; page owns the
// message shown when nothing is selected. Other numbers do nothing.
void ApplyWindowOperation(int operation, HWND page);
