#pragma once
// The programs a test started, itself or through the program under test, that still run when it
// ends. A case ends only when what it started has ended: a program left running would answer the
// next case's clicks, hold its single-instance guard, or keep writing to its folders.
#include <windows.h>

#include <string>
#include <vector>

namespace driver {

struct RunningProcess {
  DWORD id = 0;
  std::wstring image;  // full path of its program file; "" when it could not be read
};

// Every process running now, by id.
std::vector<DWORD> ProcessIds();
// The processes running now that were not among before, other than this one and Wine's own
// (programs in the Windows folder, which Wine starts and ends as it needs them).
std::vector<RunningProcess> ProcessesSince(const std::vector<DWORD>& before);
// Waits up to timeoutMs for the processes started since before to end by themselves, then ends
// those still running and waits for that. Returns the ones it had to end.
std::vector<RunningProcess> EndProcessesSince(const std::vector<DWORD>& before, DWORD timeoutMs);

}  // namespace driver
