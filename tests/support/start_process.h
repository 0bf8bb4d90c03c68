#pragma once
// CreateProcessW for the tests' helper programs. Under Wine, on a loaded machine, a start has been
// seen to fail now and then (a stand-in, the program itself) and work when tried again: a few
// tries, and the reason printed when none worked.
#include <windows.h>

#include <cstdio>

namespace vqtest {

inline BOOL StartProcess(const wchar_t* application, wchar_t* commandLine, const wchar_t* folder,
                         STARTUPINFOW* startup, PROCESS_INFORMATION* started) {
  for (int tries = 0; tries < 5; ++tries) {
    if (tries > 0) Sleep(200);
    if (CreateProcessW(application, commandLine, nullptr, nullptr, FALSE, 0, nullptr, folder, startup, started))
      return TRUE;
  }
  const DWORD error = GetLastError();
  std::fprintf(stderr, "CreateProcess failed with error %lu\n", error);
  SetLastError(error);
  return FALSE;
}

}  // namespace vqtest
