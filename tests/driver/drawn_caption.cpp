#include "driver/drawn_caption.h"

#include "driver/windows_query.h"
#include "ui/drawn.h"

namespace driver {

namespace {

struct Reply {
  bool arrived = false;
  ULONG_PTR id = 0;
  std::wstring caption;
};
Reply g_reply;

LRESULT CALLBACK ReplyProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    g_reply.arrived = true;
    g_reply.id = data->dwData;
    g_reply.caption.assign(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
    // A sender may count the terminating null in cbData.
    while (!g_reply.caption.empty() && g_reply.caption.back() == L'\0') g_reply.caption.pop_back();
    return TRUE;
  }
  return DefWindowProcW(window, msg, wp, lp);
}

// A message-only window of the driver to which forms send their answers.
HWND ReplyWindow() {
  static HWND window = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ReplyProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VqDriverReply";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }();
  return window;
}

}  // namespace

std::optional<std::wstring> DrawnCaption(HWND form, int drawnId) {
  HWND replyTo = ReplyWindow();
  if (!replyTo) return std::nullopt;
  g_reply = Reply{};
  // The form sends its WM_COPYDATA while this call waits; the wait dispatches it to ReplyProc.
  if (Send(form, ui::kMsgQueryDrawnCaption, drawnId, reinterpret_cast<LPARAM>(replyTo)) != 1) return std::nullopt;
  if (!g_reply.arrived || g_reply.id != static_cast<ULONG_PTR>(drawnId)) return std::nullopt;
  return g_reply.caption;
}

bool WaitForPostedInputHandled(HWND form, int drawnId, DWORD timeoutMs) {
  HWND replyTo = ReplyWindow();
  if (!replyTo) return false;
  g_reply = Reply{};
  if (!PostMessageW(form, ui::kMsgQueryDrawnCaption, drawnId, reinterpret_cast<LPARAM>(replyTo))) return false;
  return WaitUntil([] { return g_reply.arrived; }, timeoutMs) && g_reply.id == static_cast<ULONG_PTR>(drawnId);
}

}  // namespace driver
