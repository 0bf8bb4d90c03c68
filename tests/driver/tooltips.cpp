/*
 * Lists the tools registered with a process's tooltip windows and finds the one that belongs to a
 * control. Each tool is enumerated into memory of the tooltip's process, then its text is fetched
 * by a second message through a separate block. The search goes through the tooltips in
 * enumeration order and returns the first match.
 */
#include "driver/tooltips.h"

#include <commctrl.h>

#include "driver/remote_memory.h"
#include "driver/windows_query.h"

namespace driver {

namespace {

// Tooltip controls copy at most this many characters (INFOTIPSIZE) into a caller's buffer.
constexpr size_t kTipChars = 1024;

// The tool's window and id together name it to the tooltip. The text lands behind the structure in
// the same block, so lpszText is an address in the tooltip's process.
std::wstring ToolText(HWND tooltip, const TTTOOLINFOW& tool) {
  RemoteMemory remote(tooltip, sizeof(TTTOOLINFOW) + (kTipChars + 1) * sizeof(wchar_t));
  if (!remote) return {};
  TTTOOLINFOW ask{};
  ask.cbSize = sizeof(ask);
  ask.hwnd = tool.hwnd;
  ask.uId = tool.uId;
  ask.lpszText = reinterpret_cast<wchar_t*>(remote.At(sizeof(TTTOOLINFOW)));
  if (!remote.WriteValue(ask)) return {};
  Send(tooltip, TTM_GETTEXTW, kTipChars, remote.At());
  std::vector<wchar_t> text(kTipChars + 1, L'\0');
  if (!remote.Read(text.data(), kTipChars * sizeof(wchar_t), sizeof(TTTOOLINFOW))) return {};
  return std::wstring(text.data());
}

}  // namespace

std::vector<HWND> TooltipWindows(DWORD processId) { return TopWindows(processId, TOOLTIPS_CLASSW); }

std::vector<Tool> ToolsOf(HWND tooltip) {
  std::vector<Tool> tools;
  RemoteMemory remote(tooltip, sizeof(TTTOOLINFOW));
  if (!remote) return tools;
  int count = static_cast<int>(Send(tooltip, TTM_GETTOOLCOUNT));
  for (int i = 0; i < count; ++i) {
    // The block still holds the previous tool's answer, so a fresh structure is written on each
    // pass. A tool that cannot be read is skipped, and the list may be shorter than the count.
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    // lpszText stays null: the text is asked for separately, into a buffer of known size.
    if (!remote.WriteValue(info) || !Send(tooltip, TTM_ENUMTOOLSW, i, remote.At())) continue;
    std::optional<TTTOOLINFOW> got = remote.ReadValue<TTTOOLINFOW>();
    if (!got) continue;
    tools.push_back(Tool{tooltip, got->hwnd, got->uId, got->uFlags, ToolText(tooltip, *got)});
  }
  return tools;
}

std::optional<std::wstring> TooltipTextOf(HWND control) {
  for (HWND tooltip : TooltipWindows(ProcessOf(control)))
    for (const Tool& tool : ToolsOf(tooltip)) {
      // With TTF_IDISHWND the id is the control's handle and the tool's window is the one
      // containing it. Without the flag check, asking about a parent could return the text of one
      // of its children.
      bool byHandle = (tool.flags & TTF_IDISHWND) && reinterpret_cast<HWND>(tool.id) == control;
      bool asWindow = !(tool.flags & TTF_IDISHWND) && tool.window == control;
      if (byHandle || asWindow) return tool.text;
    }
  return std::nullopt;
}

}  // namespace driver
