/*
 * Waits for a child process with a given parent and executable name, takes its command line and
 * ends it. Each poll in TakeStartedCommandLine runs the full chain: StartedProcess finds the id in
 * a new snapshot, CommandLineOf reads the text from the process's memory, and only then is the
 * process terminated. A step that fails leads to another try until the timeout.
 */
#include "driver/started_processes.h"

#include <tlhelp32.h>
#include <winternl.h>

#include "driver/windows_query.h"
#include "base/handles.h"

namespace driver {

namespace {

// Gives the first match, comparing names without regard to case; 0 stands for none.
DWORD StartedProcess(DWORD parentId, const std::wstring& exeName) {
  base::UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    if (entry.th32ParentProcessID == parentId && lstrcmpiW(entry.szExeFile, exeName.c_str()) == 0)
      return entry.th32ProcessID;
  return 0;
}

template <typename T>
bool ReadRemote(HANDLE process, const void* address, T& value) {
  SIZE_T read = 0;
  return ReadProcessMemory(process, address, &value, sizeof(T), &read) && read == sizeof(T);
}

// From the process's own parameter block, where CreateProcess put the command line.
std::optional<std::wstring> CommandLineOf(HANDLE process) {
  PROCESS_BASIC_INFORMATION basic{};
  if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof(basic), nullptr) != 0) return std::nullopt;
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS parameters{};
  // These pointers are addresses in the other process, so each structure is copied over before the
  // next can be located: first the PEB, then the parameters it points to.
  if (!ReadRemote(process, basic.PebBaseAddress, peb) || !ReadRemote(process, peb.ProcessParameters, parameters))
    return std::nullopt;
  // Length counts bytes without a terminator: "a.exe" has 10, which makes 5 characters.
  std::wstring text(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
  SIZE_T read = 0;
  if (!ReadProcessMemory(process, parameters.CommandLine.Buffer, text.data(), parameters.CommandLine.Length, &read) ||
      read != parameters.CommandLine.Length)
    return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::wstring> TakeStartedCommandLine(DWORD parentId, const std::wstring& exeName, DWORD timeoutMs) {
  std::optional<std::wstring> commandLine;
  // A process just made may not have its parameters in place yet: look again.
  const bool taken = WaitUntil(
      [&] {
        const DWORD id = StartedProcess(parentId, exeName);
        if (id == 0) return false;
        base::UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE, FALSE, id));
        if (!process) return false;
        commandLine = CommandLineOf(process.get());
        if (!commandLine || commandLine->empty()) return false;  // not yet set up in a process just made
        // The text must be read first, since the process's memory goes when it ends.
        TerminateProcess(process.get(), 0);
        return true;
      },
      timeoutMs, 1);
  return taken ? commandLine : std::nullopt;
}

}  // namespace driver
