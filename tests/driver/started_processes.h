#pragma once
// Programs that the program under test started itself, such as the file manager, seen from
// outside through the command line it gave them.
#include <windows.h>

#include <optional>
#include <string>

#include "driver/process.h"

namespace driver {

// The command line of a process that parentId started from a file of that name
// ("explorer.exe"), waiting up to timeoutMs for one. Call it right after the action that starts
// it: Wine's explorer.exe ends by itself about 150 ms after a /select, start. The process is
// ended once read, so that a test leaves no file manager on the screen. Nothing when none came.
std::optional<std::wstring> TakeStartedCommandLine(DWORD parentId, const std::wstring& exeName,
                                                   DWORD timeoutMs = kDefaultTimeoutMs);

}  // namespace driver
