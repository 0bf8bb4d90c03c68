/*
 * Finds what a test left running by comparing process ids. The caller takes ProcessIds()
 * beforehand and hands that list back later. ProcessesSince subtracts it from a new snapshot, and
 * EndProcessesSince polls that difference until it is empty or time is up, then terminates the
 * rest. Nothing is kept between calls, so the caller's list is the only baseline.
 */
#include "driver/leftovers.h"

#include <tlhelp32.h>

#include <algorithm>

#include "base/handles.h"
#include "driver/windows_query.h"

namespace driver {

namespace {

std::wstring ImageOf(HANDLE process) {
  wchar_t image[MAX_PATH * 2] = {};
  DWORD size = MAX_PATH * 2;
  return QueryFullProcessImageNameW(process, 0, image, &size) ? std::wstring(image, size) : std::wstring();
}

// The backslash check after the prefix keeps C:\windows2\a.exe from passing as a file in
// C:\windows. An empty image gives false, so a process whose path could not be read counts as left
// over.
bool InWindowsFolder(const std::wstring& image) {
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH || image.size() <= length) return false;
  return CompareStringOrdinal(image.c_str(), static_cast<int>(length), folder, static_cast<int>(length), TRUE) ==
             CSTR_EQUAL &&
         image[length] == L'\\';
}

}  // namespace

std::vector<DWORD> ProcessIds() {
  std::vector<DWORD> ids;
  base::UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return ids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    ids.push_back(entry.th32ProcessID);
  return ids;
}

std::vector<RunningProcess> ProcessesSince(const std::vector<DWORD>& before) {
  std::vector<RunningProcess> found;
  for (DWORD id : ProcessIds()) {
    if (id == GetCurrentProcessId() || std::find(before.begin(), before.end(), id) != before.end()) continue;
    base::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id));
    // An ended process can still be opened while someone holds a handle to it, so the zero wait
    // decides.
    if (!process || WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) continue;  // gone meanwhile
    RunningProcess running{id, ImageOf(process.get())};
    if (!InWindowsFolder(running.image)) found.push_back(std::move(running));
  }
  return found;
}

std::vector<RunningProcess> EndProcessesSince(const std::vector<DWORD>& before, DWORD timeoutMs) {
  if (WaitUntil([&] { return ProcessesSince(before).empty(); }, timeoutMs, 50)) return {};
  std::vector<RunningProcess> ended = ProcessesSince(before);
  for (const RunningProcess& running : ended) {
    base::UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, running.id));
    if (!process) continue;
    TerminateProcess(process.get(), 0xDEAD);
    // TerminateProcess only starts the end. Each process gets its own wait, so two leftovers at
    // 5000 ms can take 15 s with the first wait.
    WaitForSingleObject(process.get(), timeoutMs);
  }
  return ended;
}

}  // namespace driver
