#pragma once
// Starting the program under test as a person would, and seeing how it ends.
#include <windows.h>

#include <optional>
#include <string>

#include "base/handles.h"

namespace driver {

// Bounded waits of the driver, unless a caller says otherwise: generous, since a machine busy with
// other work is several times slower, and a wait that holds returns as soon as it holds.
constexpr DWORD kDefaultTimeoutMs = 60000;

// A Unix path as the prefix sees it (Wine maps "/" to drive Z:); other paths come back unchanged.
std::wstring WindowsPathFromUnix(const std::wstring& path);
// A path named by an environment variable (a Unix path or a Windows one), else by the fallback
// variable that the test's registration sets; empty when neither is set.
std::wstring PathFromEnvironment(const char* name, const char* fallbackName);
// The program under test: VQ_PROGRAM, else VQ_PROGRAM_DEFAULT (set by vq_add_e2e_test).
std::wstring ProgramPath();

// Told of a program that ended on its own while the test neither waited for its end nor ended
// it: a crash, or an exit the test did not ask for. The end-to-end tests' main() fails the
// running test with the exit code; without a reporter such an end goes unremarked.
using UnexpectedEndReporter = void (*)(DWORD processId, DWORD exitCode);
void SetUnexpectedEndReporter(UnexpectedEndReporter reporter);

// A started program. A program still running when its owner goes is killed, so a failed test
// leaves nothing behind in the prefix. One that ended before, other than where the test waited
// for its exit code or killed it, goes to the unexpected-end reporter.
class Program {
 public:
  Program() = default;
  Program(base::UniqueHandle process, DWORD id) : process_(std::move(process)), id_(id) {}
  Program(Program&& other) noexcept;
  Program& operator=(Program&& other) noexcept;
  ~Program();

  bool Started() const { return static_cast<bool>(process_); }
  DWORD Id() const { return id_; }
  HANDLE Handle() const { return process_.get(); }
  bool IsRunning() const;
  // The exit code, or nothing when the program is still running after timeoutMs. An exit seen
  // here is one the test expected.
  std::optional<DWORD> WaitForExit(DWORD timeoutMs = kDefaultTimeoutMs);
  // Ends the program and waits for its end; false when it was still running after the wait.
  bool Kill();

 private:
  void ReportUnexpectedEnd();

  base::UniqueHandle process_;
  DWORD id_ = 0;
  bool endExpected_ = false;
};

// Starts the program with its own folder as working directory, as a double-click would.
// Program::Started() is false when it could not be started.
Program StartProgram(const std::wstring& path, const std::wstring& arguments = {});

}  // namespace driver
