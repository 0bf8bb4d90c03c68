#pragma once
// Another process that holds a Plugins folder's lock, as another copy of the program would: the
// lock-holder program (VQ_LOCK_HOLDER) started on folder and waited for until its hold is seen.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/handles.h"
#include "base/text.h"
#include "discovery/plugin_names.h"
#include "support/start_process.h"

namespace vqtest {

// The holder's process, empty when VQ_LOCK_HOLDER names none or the hold was never seen; the
// caller ends it.
inline base::UniqueHandle HoldLockElsewhere(const std::wstring& folder) {
  const char* unix = std::getenv("VQ_LOCK_HOLDER");
  if (!unix || !*unix) return {};
  std::wstring holder = L"Z:" + base::FromUtf8(unix);
  for (wchar_t& c : holder)
    if (c == L'/') c = L'\\';
  std::wstring command = L"\"" + holder + L"\" \"" + folder + L"\"";
  STARTUPINFOW startup{sizeof startup};
  PROCESS_INFORMATION started{};
  if (!StartProcess(holder.c_str(), command.data(), nullptr, &startup, &started)) return {};
  base::UniqueHandle process(started.hProcess), thread(started.hThread);
  const std::wstring lockFile = folder + L"\\" + kLockName;
  auto heldElsewhere = [&] {
    base::UniqueFile probe(CreateFileW(lockFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return !probe && GetLastError() == ERROR_SHARING_VIOLATION;
  };
  for (const DWORD deadline = GetTickCount() + 60000;
       !heldElsewhere() && GetTickCount() < deadline && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;)
    Sleep(10);
  if (!heldElsewhere()) return {};
  return process;
}

}  // namespace vqtest
