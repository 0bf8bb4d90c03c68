#include "windows/standin.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "support/start_process.h"

namespace wintest {

namespace {
// The copies' folder as Wine's drive Z: shows the Unix path the build knows.
std::wstring StandInPath(const std::wstring& exeName) {
  std::wstring path = L"Z:" + std::wstring(VQ_STANDIN_DIR_W) + L"/" + exeName;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using UniqueStdFile = std::unique_ptr<FILE, FileCloser>;
}  // namespace

std::wstring TempPath(const std::wstring& stem) {
  static int counter = 0;
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + L"vq-" + stem + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(++counter) + L".txt";
}

StandIn::StandIn(const std::wstring& exeName, const std::wstring& windowOptions) {
  const std::wstring ready = TempPath(L"ready");
  const std::wstring exe = StandInPath(exeName);
  std::wstring command = L"\"" + exe + L"\" --ready \"" + ready + L"\" " + windowOptions;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!vqtest::StartProcess(exe.c_str(), command.data(), nullptr, &startup, &info))
    return;
  process_.reset(info.hProcess);
  base::UniqueHandle thread(info.hThread);
  id_ = info.dwProcessId;
  // The ready file is renamed into place; under Wine the rename's own handle may still hold it for
  // a moment after it shows, so reading is tried until it works.
  bool read = false;
  auto readWindows = [&] {
    UniqueStdFile in(_wfopen(ready.c_str(), L"r"));
    unsigned long pid = 0;
    // Handles are added only after the leading id has been read, so a failed try leaves windows_
    // untouched and a retry cannot list a window twice.
    if (!in || std::fscanf(in.get(), "%lu", &pid) != 1) return false;
    unsigned long long handle = 0;
    while (std::fscanf(in.get(), "%llu", &handle) == 1)
      windows_.push_back(reinterpret_cast<HWND>(static_cast<UINT_PTR>(handle)));
    return true;
  };
  WaitUntil([&] { return (read = readWindows()) || WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0; });
  if (!read) {
    // After a timeout the process still runs and the code printed is 259 (STILL_ACTIVE); otherwise
    // it is the exit code of a process that ended early.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.get(), &code);
    std::fprintf(stderr, "the stand-in %ls was not ready (exit code %lu)\n", exe.c_str(), code);
    return;
  }
  DeleteFileW(ready.c_str());
}

StandIn::~StandIn() { Kill(); }

void StandIn::Kill() {
  if (!process_) return;
  // Termination is asynchronous: the wait lets a refresh right after Kill() find the process gone.
  // The reset then turns the destructor's later call into a no-op.
  TerminateProcess(process_.get(), 0);
  WaitForSingleObject(process_.get(), 10000);
  process_.reset();
}

Watchdog::Watchdog(DWORD processId, DWORD timeoutMs) : disarm_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  thread_ = std::thread([this, processId, timeoutMs] {
    if (WaitForSingleObject(disarm_.get(), timeoutMs) != WAIT_TIMEOUT) return;
    // Set before the kill, so a call that unblocks when the process ends already finds Fired()
    // true.
    fired_ = true;
    base::UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
    if (process) TerminateProcess(process.get(), 1);
  });
}

Watchdog::~Watchdog() {
  // Signalling cuts the thread's wait short; the join keeps the members it uses alive until it has
  // finished.
  SetEvent(disarm_.get());
  thread_.join();
}

std::vector<POINT> ReadPositions(const std::wstring& path) {
  std::vector<POINT> points;
  UniqueStdFile f(_wfopen(path.c_str(), L"r"));
  if (!f) return points;
  long x = 0, y = 0;
  while (std::fscanf(f.get(), "%ld %ld", &x, &y) == 2) points.push_back(POINT{x, y});
  return points;
}

}  // namespace wintest
