// The main window's answer to a logoff, in-process: refused while a Plugins folder is written, with
// the reason of the writing under way, and let through once it is over. Wine keeps no reason to
// read back, so the reason is read where it would go to the system.
#include <gtest/gtest.h>

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/session_end.h"
#include "install/archive/install_recovery.h"
#include "maintenance/uninstall_run.h"

namespace {

std::optional<std::wstring> g_reason;  // the reason given; "" once withdrawn

void RecordReason(HWND, const wchar_t* reason) { g_reason = reason ? reason : L""; }

// An uninstall whose hold finds another program writing: it deletes nothing and ends at once, and
// runs until the window's thread takes its outcome.
FolderHold BusyHold(const std::wstring&, const std::function<void(const FolderHold&)>&) {
  FolderHold hold;
  hold.result = UninstallResult::kBusy;
  return hold;
}

// The writers' lock held by another thread, as an install's write pass or a recovery holds it.
class HeldWritersLock {
 public:
  HeldWritersLock()
      : holder_([this] {
          const WritesToken writing = WritesToken::Take();
          std::unique_lock<std::mutex> waiting(guard_);
          held_ = true;
          changed_.notify_all();
          changed_.wait(waiting, [this] { return released_; });
        }) {
    std::unique_lock<std::mutex> waiting(guard_);
    changed_.wait(waiting, [this] { return held_; });
  }
  ~HeldWritersLock() {
    {
      std::lock_guard<std::mutex> release(guard_);
      released_ = true;
    }
    changed_.notify_all();
    holder_.join();
  }

 private:
  std::mutex guard_;
  std::condition_variable changed_;
  bool held_ = false, released_ = false;
  std::thread holder_;
};

class SessionEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    blockReasonSeam = RecordReason;
    window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    AskLogoff();  // withdraws a reason still given
    DestroyWindow(window_);
    blockReasonSeam = nullptr;
  }
  // What the window answers to a logoff: TRUE lets it through.
  LRESULT AskLogoff() {
    LRESULT answer = 2;
    EXPECT_TRUE(OnSessionMessage(window_, WM_QUERYENDSESSION, 0, answer));
    return answer;
  }
  HWND window_ = nullptr;
};

TEST_F(SessionEnd, ALogoffIsRefusedWithTheReasonOfTheWritingUnderWayAndLetThroughAfterIt) {
  EXPECT_EQ(AskLogoff(), TRUE);
  EXPECT_EQ(g_reason, std::nullopt) << "a reason was given with nothing written";

  StartUninstallRemoval(L"SketchUp 2021", BusyHold, window_, WM_APP);
  WaitForUninstallRemoval();
  ASSERT_TRUE(UninstallRunning());
  {
    // The writers' lock held as the uninstall's own hold and recovery hold it: still its reason.
    HeldWritersLock removal;
    EXPECT_EQ(AskLogoff(), FALSE);
    EXPECT_EQ(g_reason, std::optional<std::wstring>(L"正在卸载插件，请稍候……"));

    // The uninstall over and the lock held on, by an install: the logoff still refused, with the
    // install's reason now.
    ASSERT_TRUE(TakeUninstallOutcome().has_value());
    EXPECT_EQ(AskLogoff(), FALSE);
    EXPECT_EQ(g_reason, std::optional<std::wstring>(L"正在安装插件，请稍候……"));
  }

  EXPECT_EQ(AskLogoff(), TRUE);
  EXPECT_EQ(g_reason, std::optional<std::wstring>(L"")) << "the reason was not withdrawn";
}

}  // namespace
