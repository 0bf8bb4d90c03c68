#pragma once
// windows/: SketchUp's windows, the operations on them, and the window page Form4.
//
// This file: the visible top-level windows of running SketchUp processes.
#include <windows.h>

#include <string>
#include <vector>

struct WindowEntry {
  std::wstring title;  // as read when listed, at most 255 characters
  HWND window = nullptr;
};

// The visible top-level windows of the given processes, in the desktop's order.
std::vector<WindowEntry> FindSketchUpWindows(const std::vector<DWORD>& processIds);

// What one desktop enumeration looks for and what it found so far.
struct WindowSearch {
  std::vector<DWORD> processIds;
  std::vector<WindowEntry> found;
};
// The desktop enumeration's step: adds the window when it is visible and belongs to one of the
// search's processes (search is a WindowSearch*). Always TRUE.
BOOL CALLBACK AddSketchUpWindow(HWND window, LPARAM search);
