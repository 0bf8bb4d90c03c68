#include "app/session_end.h"

#include "install/install_package.h"
#include "install/install_page.h"
#include "maintenance/uninstall_run.h"

BlockReasonSeam blockReasonSeam = nullptr;

namespace {
// Polls for the end of the writing while a logoff is refused, to withdraw the reason or to tell
// the one that writes now.
constexpr UINT_PTR kWritesEndedTimer = 0x5E55;
constexpr UINT kPollMs = 250;
constexpr wchar_t kInstalling[] = L"正在安装插件，请稍候……";
constexpr wchar_t kUninstalling[] = L"正在卸载插件，请稍候……";
const wchar_t* shown = nullptr;  // the reason given with a refused logoff, until withdrawn

// The page marks its write pass before the install takes the writers' lock, and the uninstall its
// removal before its hold: any says a folder is being written.
bool Writing() { return InstallWriting() || PluginWritesRunning() || UninstallRunning(); }

// The uninstall's hold takes the writers' lock and runs a recovery under it: while it runs, those
// writes are the uninstall's.
const wchar_t* Reason() { return UninstallRunning() ? kUninstalling : kInstalling; }

void BlockReason(HWND window, const wchar_t* reason) {
  if (blockReasonSeam) {
    blockReasonSeam(window, reason);
  } else if (reason) {
    ShutdownBlockReasonCreate(window, reason);
  } else {
    ShutdownBlockReasonDestroy(window);
  }
}

void Block(HWND window) {
  const wchar_t* reason = Reason();
  if (reason == shown) return;
  if (!shown) SetTimer(window, kWritesEndedTimer, kPollMs, nullptr);
  shown = reason;
  BlockReason(window, reason);
}

void Unblock(HWND window) {
  if (!shown) return;
  shown = nullptr;
  KillTimer(window, kWritesEndedTimer);
  BlockReason(window, nullptr);
}
}  // namespace

bool OnSessionMessage(HWND window, UINT msg, WPARAM wp, LRESULT& result) {
  switch (msg) {
    case WM_QUERYENDSESSION:
      if (Writing()) {
        Block(window);
        result = FALSE;
      } else {
        Unblock(window);
        result = TRUE;
      }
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
      if (Writing())
        Block(window);
      else
        Unblock(window);
      result = 0;
      return true;
  }
  return false;
}
