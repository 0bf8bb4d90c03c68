/*
 * Clicks by two routes, both taking client coordinates. Posted messages go straight to the given
 * window, whatever lies in front of it. InputClickAt feeds the system's queue, where the screen
 * position picks the receiver, so it first brings the top-level window forward. True means the
 * input was queued, not that the program has handled it.
 */
#include "driver/mouse.h"

#include "driver/windows_query.h"

namespace driver {

namespace {

bool PostClick(HWND window, POINT client, UINT down, UINT up, WPARAM downKeys) {
  if (!IsWindow(window)) return false;
  POINT screen = client;
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  LPARAM at = MAKELPARAM(client.x, client.y);
  return PostMessageW(window, WM_MOUSEMOVE, 0, at) && PostMessageW(window, down, downKeys, at) &&
         PostMessageW(window, up, 0, at);
}

}  // namespace

bool ClickAt(HWND window, POINT client) {
  return PostClick(window, client, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
}

bool RightClickAt(HWND window, POINT client) {
  return PostClick(window, client, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON);
}

bool InputClickAt(HWND window, POINT client) {
  if (!IsWindow(window)) return false;
  HWND top = GetAncestor(window, GA_ROOT);
  // Success comes only from reading the foreground window back; each failed look asks again, for
  // up to 20 s.
  const bool inFront = WaitUntil([&] {
    if (GetForegroundWindow() == top) return true;
    SetForegroundWindow(top);
    BringWindowToTop(top);
    return false;
  }, 20000, 20);
  if (!inFront) return false;
  POINT screen = client;
  ClientToScreen(window, &screen);
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT inputs[3] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    // Absolute input divides the screen into 65536 steps, and half the width rounds to the
    // nearest: x = 1 on 1000 pixels gives 66036 / 1000 = 66, not 65.
    input.mi.dx = static_cast<LONG>((screen.x * 65536LL + width / 2) / width);
    input.mi.dy = static_cast<LONG>((screen.y * 65536LL + height / 2) / height);
    input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE;
  }
  inputs[0].mi.dwFlags |= MOUSEEVENTF_MOVE;
  inputs[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
  inputs[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
  return SendInput(3, inputs, sizeof(INPUT)) == 3;
}

bool ClickButton(HWND button) { return IsWindow(button) && PostMessageW(button, BM_CLICK, 0, 0); }

}  // namespace driver
