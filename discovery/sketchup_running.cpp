/*
 * Walks a snapshot of the system's processes and compares their names in upper case. Both public
 * functions share the walk: one stops it at the first match, the other lets it run to the end. A
 * snapshot that fails reads as no process found, and a process may start or end after it was
 * taken.
 */
#include "discovery/sketchup_running.h"

#include <tlhelp32.h>

#include <cwchar>

#include "base/handles.h"

namespace {

bool IsSketchUpName(const wchar_t* exeName) {
  wchar_t upper[MAX_PATH] = {};
  const size_t length = wcsnlen(exeName, MAX_PATH - 1);
  // At most MAX_PATH - 1 characters are copied, so the zeroed buffer keeps a terminating null for
  // wcscmp.
  wmemcpy(upper, exeName, length);
  CharUpperBuffW(upper, static_cast<DWORD>(length));
  return wcscmp(upper, L"SKETCHUP.EXE") == 0;
}

// Hands the id of each SketchUp process to visit, in snapshot order, until visit answers false.
template <typename Visit>
void ForEachSketchUpProcess(Visit visit) {
  base::UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return;
  PROCESSENTRY32W process{};
  process.dwSize = sizeof(process);
  if (!Process32FirstW(snapshot.get(), &process)) return;
  do {
    if (IsSketchUpName(process.szExeFile) && !visit(process.th32ProcessID)) return;
  } while (Process32NextW(snapshot.get(), &process));
}

}  // namespace

bool IsSketchUpRunning() {
  bool running = false;
  ForEachSketchUpProcess([&](DWORD) {
    running = true;
    return false;
  });
  return running;
}

std::vector<DWORD> SketchUpProcessIds() {
  std::vector<DWORD> ids;
  ForEachSketchUpProcess([&](DWORD id) {
    ids.push_back(id);
    return true;
  });
  return ids;
}
