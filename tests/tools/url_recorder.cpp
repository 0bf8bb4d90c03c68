// Stand-in browser for tests: appends the URL it was asked to open to C:\vq-tools\opened-urls.txt.
#include <windows.h>
#include <shellapi.h>
#include <cstdio>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR cmdLine, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const wchar_t* url = argc > 1 ? argv[1] : cmdLine;
  if (FILE* f = _wfopen(L"C:\\vq-tools\\opened-urls.txt", L"a, ccs=UTF-8")) {
    fwprintf(f, L"%ls\n", url);
    fclose(f);
  }
  return 0;
}
