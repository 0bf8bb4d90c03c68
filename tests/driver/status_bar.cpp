/*
 * Asks a status bar in another process about its panels. Where a message takes a pointer, the
 * address must be valid in the bar's process, so a RemoteMemory block is made there, its address
 * is sent, and the answer is copied back. Clicks first fetch the panel's rectangle and aim at its
 * centre, so they fail when the rectangle cannot be had.
 */
#include "driver/status_bar.h"

#include <commctrl.h>

#include "driver/mouse.h"
#include "driver/remote_memory.h"
#include "driver/windows_query.h"

namespace driver {

namespace {
// A status bar holds at most 256 parts, so the count that SB_GETPARTS returns fits the block.
constexpr int kMaxPanels = 256;
}

std::vector<int> StatusPanelEdges(HWND status) {
  RemoteMemory remote(status, kMaxPanels * sizeof(int));
  if (!remote) return {};
  int count = static_cast<int>(Send(status, SB_GETPARTS, kMaxPanels, remote.At()));
  if (count <= 0) return {};
  std::vector<int> edges(static_cast<size_t>(count));
  if (!remote.Read(edges.data(), edges.size() * sizeof(int))) return {};
  return edges;
}

int StatusPanelCount(HWND status) { return static_cast<int>(Send(status, SB_GETPARTS, 0, 0)); }

std::wstring StatusPanelText(HWND status, int index) {
  // The low word is the length in characters, the high word the drawing bits that StatusPanelStyle
  // returns. Five characters need a block of 6, since SB_GETTEXTW also writes the terminator.
  size_t length = LOWORD(Send(status, SB_GETTEXTLENGTHW, index));
  RemoteMemory remote(status, (length + 1) * sizeof(wchar_t));
  if (!remote) return {};
  Send(status, SB_GETTEXTW, index, remote.At());
  std::wstring text(length, L'\0');
  if (length && !remote.Read(text.data(), length * sizeof(wchar_t))) return {};
  return text;
}

UINT StatusPanelStyle(HWND status, int index) { return HIWORD(Send(status, SB_GETTEXTLENGTHW, index)); }

std::optional<RECT> StatusPanelRect(HWND status, int index) {
  RemoteMemory remote(status, sizeof(RECT));
  if (!remote || !Send(status, SB_GETRECT, index, remote.At())) return std::nullopt;
  return remote.ReadValue<RECT>();
}

bool ClickStatusPanel(HWND status, int index) {
  std::optional<RECT> panel = StatusPanelRect(status, index);
  return panel && ClickAt(status, CenterOf(*panel));
}

bool RightClickStatusPanel(HWND status, int index) {
  std::optional<RECT> panel = StatusPanelRect(status, index);
  return panel && RightClickAt(status, CenterOf(*panel));
}

}  // namespace driver
