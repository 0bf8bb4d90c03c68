// Entry of every end-to-end test program: physical pixels, a screenshot of the screen at the
// first failure of each test, while the program's windows are still there, a failure for a
// program that ended during a test without the test closing it, and one for a program that a test
// left running (which is then ended, so that the next test meets none).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/leftovers.h"
#include "driver/process.h"
#include "driver/screenshot.h"
#include "driver/wine_display.h"
#include "base/text.h"

namespace {

class FailureScreenshots : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { taken_ = false; }

  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed() || taken_) return;
    taken_ = true;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::wstring folder = driver::ScreenshotFolder();
    if (!test || folder.empty()) return;
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name)
      if (c == '/' || c == '\\' || c == ':') c = '_';
    std::wstring path = folder + base::FromUtf8(name) + L".png";
    if (driver::SaveScreenshot(nullptr, path))
      std::printf("screenshot of the failure: %ls\n", path.c_str());
  }

  bool taken_ = false;
};

// Runs first at a test's end (gtest calls the listeners' end events in reverse order), so that a
// failure it adds is printed with the test's own.
class NothingLeftRunning : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { before_ = driver::ProcessIds(); }

  void OnTestEnd(const testing::TestInfo&) override {
    // Whatever the test ended may still be on its way out: a process takes a while to go under load.
    for (const driver::RunningProcess& left : driver::EndProcessesSince(before_, 60000))
      ADD_FAILURE() << "process " << left.id << " (" << left.image
                    << ") was still running at the end of the test; it has been ended";
  }

  std::vector<DWORD> before_;
};

// A crash in the middle of a test must fail it, also when all the test checks afterwards is that
// nothing happened.
void FailForUnexpectedEnd(DWORD processId, DWORD exitCode) {
  ADD_FAILURE() << "process " << processId << " ended during the test with exit code 0x" << std::hex << exitCode
                << std::dec << " (" << exitCode << "), and the test had not closed it";
}

}  // namespace

int main(int argc, char** argv) {
  // Sizes read from the program's windows must be physical pixels whatever DPI it runs at.
  SetProcessDPIAware();
  driver::UseWineWithoutWindowManager();
  driver::SetUnexpectedEndReporter(FailForUnexpectedEnd);
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FailureScreenshots);
  testing::UnitTest::GetInstance()->listeners().Append(new NothingLeftRunning);
  return RUN_ALL_TESTS();
}
