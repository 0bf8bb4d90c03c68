#include "app/session_end.h"

#include "install/install_package.h"
#include "install/install_page.h"
#include "maintenance/uninstall_run.h"

namespace {
// Polls for the end of the writing while a logoff is refused, to withdraw the reason.
constexpr UINT_PTR kWritesEndedTimer = 0x5E55;
constexpr UINT kPollMs = 250;
bool refusing = false;  // a logoff was refused and its reason given

// The page marks its write pass before the install takes the writers' lock, and the uninstall its
// removal before its hold: any says a folder is being written.
bool Writing() { return InstallWriting() || PluginWritesRunning() || UninstallRunning(); }

void Unblock(HWND window) {
  if (!refusing) return;
  refusing = false;
  KillTimer(window, kWritesEndedTimer);
  ShutdownBlockReasonDestroy(window);
}
}  // namespace

bool OnSessionMessage(HWND window, UINT msg, WPARAM wp, LRESULT& result) {
  switch (msg) {
    case WM_QUERYENDSESSION:
      if (!Writing()) {
        Unblock(window);
        result = TRUE;
        return true;
      }
      if (!refusing) {
        refusing = true;
        ShutdownBlockReasonCreate(window, L"正在安装插件，请稍候……");
        SetTimer(window, kWritesEndedTimer, kPollMs, nullptr);
      }
      result = FALSE;
      return true;
    case WM_ENDSESSION:
      // The session ends now whatever was answered: the files are left whole, not half-moved.
      if (wp) {
        WaitForUninstallRemoval();
        WaitForPluginWrites();
      }
      result = 0;
      return true;
    case WM_TIMER:
      if (wp != kWritesEndedTimer) return false;
      if (!Writing()) Unblock(window);
      result = 0;
      return true;
  }
  return false;
}
