#include "ui/web_page.h"

#include <shellapi.h>

#include "ui/app_data.h"
#include "ui/form.h"
#include "ui/handles.h"

namespace ui {

namespace {
// Handles every queued message as the form's message loop does.
void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!DispatchUiMessage(msg)) return;
}
}  // namespace

void OpenWebPage(HWND owner, const std::wstring& url) {
  if (owner && IsWindow(owner)) ShowWindow(owner, SW_HIDE);
  ShellExecuteW(owner, L"Open", url.c_str(), L"_blank", App().programFolder.c_str(), SW_SHOWNORMAL);

  // Let the shell start the browser while the window is away, without freezing the interface.
  base::UniqueHandle timer(CreateWaitableTimerW(nullptr, TRUE, nullptr));
  if (timer) {
    LARGE_INTEGER due;
    due.QuadPart = -10 * 10000LL;  // 10 ms, relative
    SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, FALSE);
    HANDLE handles[] = {timer.get()};
    for (;;) {
      DWORD woke = MsgWaitForMultipleObjects(1, handles, FALSE, INFINITE, QS_ALLINPUT);
      PumpMessages();
      if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) break;
    }
  }
  if (owner && IsWindow(owner)) ShowWindow(owner, SW_SHOWNA);
}

}  // namespace ui
