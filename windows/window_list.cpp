#include "windows/window_list.h"

#include <algorithm>


namespace {
constexpr int kTitleBufferLength = 256;  // titles are listed cut to 255 characters
}  // namespace

std::vector<WindowEntry> FindSketchUpWindows(const std::vector<DWORD>& processIds) {
  WindowSearch search;
  search.processIds = processIds;
  if (search.processIds.empty()) return {};
  EnumDesktopWindows(nullptr, AddSketchUpWindow, reinterpret_cast<LPARAM>(&search));
  return std::move(search.found);
}

BOOL CALLBACK AddSketchUpWindow(HWND window, LPARAM search) {
  if (!IsWindowVisible(window)) return TRUE;
  auto& wanted = *reinterpret_cast<WindowSearch*>(search);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (std::find(wanted.processIds.begin(), wanted.processIds.end(), owner) == wanted.processIds.end()) return TRUE;
  // Another process's title is read from the system's copy, so a hung SketchUp cannot stop this.
  wchar_t title[kTitleBufferLength] = {};
  GetWindowTextW(window, title, kTitleBufferLength);
  wanted.found.push_back({title, window});
  return TRUE;
}
