/*
 * Resolves the program's path from the environment, starts it and owns its process handle.
 * WaitForExit and Kill mark an end as expected in endExpected_. The destructor and move assignment
 * first report an unmarked end, then kill what still runs. The reporter is one pointer shared by
 * every Program.
 */
#include "driver/process.h"

#include <cstdlib>

#include "base/text.h"
#include "support/start_process.h"

namespace driver {

// For example, /home/a.exe becomes Z:\home\a.exe.
std::wstring WindowsPathFromUnix(const std::wstring& path) {
  if (path.empty() || path[0] != L'/') return path;
  std::wstring out = L"Z:" + path;
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

std::wstring PathFromEnvironment(const char* name, const char* fallbackName) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  if (!value || !*value) value = std::getenv(fallbackName);
  if (!value || !*value) return {};
  return WindowsPathFromUnix(base::FromUtf8(value));
}

std::wstring ProgramPath() { return PathFromEnvironment("VQ_PROGRAM", "VQ_PROGRAM_DEFAULT"); }

namespace {
UnexpectedEndReporter g_unexpectedEndReporter = nullptr;
}  // namespace

void SetUnexpectedEndReporter(UnexpectedEndReporter reporter) { g_unexpectedEndReporter = reporter; }

Program::Program(Program&& other) noexcept
    : process_(std::move(other.process_)), id_(other.id_), endExpected_(other.endExpected_) {}

Program& Program::operator=(Program&& other) noexcept {
  if (this != &other) {
    // Must come before process_ is replaced, since the exit code is read through the old handle.
    ReportUnexpectedEnd();
    Kill();
    process_ = std::move(other.process_);
    id_ = other.id_;
    endExpected_ = other.endExpected_;
  }
  return *this;
}

Program::~Program() {
  ReportUnexpectedEnd();
  Kill();
}

void Program::ReportUnexpectedEnd() {
  if (!process_ || endExpected_ || IsRunning()) return;
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  endExpected_ = true;  // told once
  if (g_unexpectedEndReporter) g_unexpectedEndReporter(id_, code);
}

bool Program::IsRunning() const {
  return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> Program::WaitForExit(DWORD timeoutMs) {
  // A timeout leaves endExpected_ as it was, so an end after it can still be reported.
  if (!process_ || WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(process_.get(), &code)) return std::nullopt;
  endExpected_ = true;
  return code;
}

bool Program::Kill() {
  if (!IsRunning()) return true;
  // Set before terminating, so the exit code given here is not reported as a crash.
  endExpected_ = true;
  TerminateProcess(process_.get(), 0xDEAD);
  return WaitForSingleObject(process_.get(), kDefaultTimeoutMs) == WAIT_OBJECT_0;
}

Program StartProgram(const std::wstring& path, const std::wstring& arguments) {
  // The quotes keep a path with spaces together as the first argument.
  std::wstring commandLine = L"\"" + path + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  // C:\a\b.exe gives C:\a\. For a bare name find_last_of returns npos, which plus 1 wraps to 0, so
  // the folder is empty and null is passed.
  std::wstring folder = path.substr(0, path.find_last_of(L"\\/:") + 1);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!vqtest::StartProcess(path.c_str(), commandLine.data(), folder.empty() ? nullptr : folder.c_str(), &startup,
                            &info))
    return {};
  base::UniqueHandle thread(info.hThread);
  return Program(base::UniqueHandle(info.hProcess), info.dwProcessId);
}

}  // namespace driver
