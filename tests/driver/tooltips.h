#pragma once
// Tooltips of the program: the tooltips_class32 windows of its process and the tools they hold.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace driver {

struct Tool {
  HWND tooltip = nullptr;  // the tooltip window that holds the tool
  HWND window = nullptr;   // the tool's window (TTTOOLINFOW::hwnd)
  UINT_PTR id = 0;         // a window handle when flags hold TTF_IDISHWND
  UINT flags = 0;
  std::wstring text;
};

std::vector<HWND> TooltipWindows(DWORD processId);
std::vector<Tool> ToolsOf(HWND tooltip);
// The text of the tool that stands for the control (by handle, TTF_IDISHWND, or as the tool's
// window), over every tooltip of its process; nothing when the control has none.
std::optional<std::wstring> TooltipTextOf(HWND control);

}  // namespace driver
