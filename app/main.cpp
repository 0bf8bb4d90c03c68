#include <windows.h>

#include "app/run_application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  PrepareProcess();
  RunApplication();
  // A download worker may still run; ending here stops it without running static destructors under it.
  ExitProcess(0);
}
