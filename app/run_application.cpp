#include "app/run_application.h"

#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include "app/main_window.h"
#include "base/handles.h"
#include "install/install_package.h"
#include "ui/app_data.h"
#include "ui/icon_group.h"

void PrepareProcess() {
  InitCommonControls();
  INITCOMMONCONTROLSEX icc{8, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  ui::InitAppData(kApplicationTitle);
  ui::RegisterIconGroupClass(ui::App().instance);
}

namespace {
// Asks for the debug privilege; without elevation the token lacks it and nothing changes.
void EnableDebugPrivilege() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &raw)) return;
  base::UniqueHandle token(raw);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid);
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
}
}  // namespace

int EnsureSingleInstance() {
  // Never closed: the first instance holds the mutex until the process ends.
  // A copy running elevated holds a mutex that this one may not open: that is a running copy too.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, kApplicationTitle);
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || (!mutex && error == ERROR_ACCESS_DENIED)) {
    MessageBoxW(nullptr, L"VorlinQuillo安装器已打开，请勿重复运行", kApplicationTitle, MB_OK);
    return -1;
  }
  EnableDebugPrivilege();
  return 0;
}

int RunApplication() {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  if (EnsureSingleInstance() != 0) return -1;
  ShowMainWindow();
  // What an update left of its earlier version is let go between two files: the record keeps the
  // rest for the next start, and no thread outlives what it uses.
  StopFinishing();
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
