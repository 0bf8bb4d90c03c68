#include "driver/keyboard.h"

#include <vector>

#include "driver/windows_query.h"

namespace driver {

namespace {

GUITHREADINFO ThreadInput(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return GUITHREADINFO{};
  return info;
}

// Keys go to the foreground thread's focus: they are sent only once the window's top-level window
// is in front and active there, and a control that is named has the focus, each read back.
bool ReadyForKeys(HWND window) {
  const HWND top = GetAncestor(window, GA_ROOT);
  if (GetForegroundWindow() != top) return false;
  const GUITHREADINFO input = ThreadInput(top);
  return input.hwndActive == top && (window == top || input.hwndFocus == window);
}

bool WaitUntilReadyForKeys(HWND window) {
  const HWND top = GetAncestor(window, GA_ROOT);
  return WaitUntil([&] {
    if (ReadyForKeys(window)) return true;
    if (GetForegroundWindow() != top) {
      SetForegroundWindow(top);
      BringWindowToTop(top);
    }
    return false;
  }, 20000, 20);
}

INPUT Key(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  // Page Up and Page Down share their scan codes with numeric keypad keys; this flag marks the
  // dedicated ones.
  if (key == VK_PRIOR || key == VK_NEXT) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  if (up) input.ki.dwFlags |= KEYEVENTF_KEYUP;
  return input;
}

}  // namespace

bool PressKeys(HWND window, std::initializer_list<WORD> keys) {
  if (!IsWindow(window) || !WaitUntilReadyForKeys(window)) return false;
  std::vector<INPUT> inputs;
  for (WORD key : keys) inputs.push_back(Key(key, false));
  for (auto key = keys.end(); key != keys.begin();) inputs.push_back(Key(*--key, true));
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

bool TypeKeys(HWND window, std::initializer_list<WORD> keys) {
  if (!IsWindow(window) || !WaitUntilReadyForKeys(window)) return false;
  std::vector<INPUT> inputs;
  for (WORD key : keys) {
    inputs.push_back(Key(key, false));
    inputs.push_back(Key(key, true));
  }
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

HWND FocusedWindow(HWND window) { return ThreadInput(window).hwndFocus; }

bool TabTo(HWND control, DWORD timeoutMs) {
  for (int presses = 0; presses < 30; ++presses) {
    if (FocusedWindow(control) == control) return true;
    HWND before = FocusedWindow(control);
    if (!PressKeys(GetAncestor(control, GA_ROOT), {VK_TAB})) return false;
    // Each press moves the focus on; wait for it to move before the next.
    if (!WaitUntil([&] { return FocusedWindow(control) != before; }, timeoutMs)) return false;
  }
  return FocusedWindow(control) == control;
}

}  // namespace driver
