#include "driver/keyboard.h"

#include <vector>

#include "driver/windows_query.h"

namespace driver {

namespace {

bool BringToFront(HWND top) {
  if (GetForegroundWindow() == top) return true;
  SetForegroundWindow(top);
  BringWindowToTop(top);
  return WaitUntil([&] { return GetForegroundWindow() == top; }, 5000);
}

INPUT Key(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  if (key == VK_PRIOR || key == VK_NEXT) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  if (up) input.ki.dwFlags |= KEYEVENTF_KEYUP;
  return input;
}

}  // namespace

bool PressKeys(HWND window, std::initializer_list<WORD> keys) {
  if (!IsWindow(window) || !BringToFront(GetAncestor(window, GA_ROOT))) return false;
  std::vector<INPUT> inputs;
  for (WORD key : keys) inputs.push_back(Key(key, false));
  for (auto key = keys.end(); key != keys.begin();) inputs.push_back(Key(*--key, true));
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

bool TypeKeys(HWND window, std::initializer_list<WORD> keys) {
  if (!IsWindow(window) || !BringToFront(GetAncestor(window, GA_ROOT))) return false;
  std::vector<INPUT> inputs;
  for (WORD key : keys) {
    inputs.push_back(Key(key, false));
    inputs.push_back(Key(key, true));
  }
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

HWND FocusedWindow(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

bool TabTo(HWND control, DWORD timeoutMs) {
  for (int presses = 0; presses < 30; ++presses) {
    if (FocusedWindow(control) == control) return true;
    HWND before = FocusedWindow(control);
    if (!PressKeys(control, {VK_TAB})) return false;
    // Each press moves the focus on; wait for it to move before the next.
    if (!WaitUntil([&] { return FocusedWindow(control) != before; }, timeoutMs)) return false;
  }
  return FocusedWindow(control) == control;
}

}  // namespace driver
