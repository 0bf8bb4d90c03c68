// Waits until the program's main window is on screen, loaded and painted:
//   wait-painted.exe [SECONDS]   (default 600)
// Loaded means its last status panel holds the date: the main window's load step has run, and that
// step ends by painting the whole window at once. A sent message answered after that tells that
// the thread has come back from the paint. Exit code 0 then, 1 when it did not come in time.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"

int wmain(int argc, wchar_t** argv) {
  const DWORD seconds = argc > 1 ? static_cast<DWORD>(_wtoi(argv[1])) : 600;
  HWND main = nullptr;
  const bool painted = driver::WaitUntil(
      [&] {
        main = driver::FindTopWindow(L"VorlinQuillo安装器_Form1", L"VorlinQuillo安装器");
        HWND status = main ? driver::ChildById(main, 103) : nullptr;
        return status && driver::IsShown(main) && !driver::StatusPanelText(status, 4).empty();
      },
      seconds * 1000, 100);
  DWORD_PTR ignored = 0;
  if (!painted || !SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &ignored)) {
    std::fprintf(stderr, "the main window was not painted within %lu s\n", seconds);
    return 1;
  }
  return 0;
}
