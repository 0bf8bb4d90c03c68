// Operations on a SketchUp that does not answer, and the close request's wait.
#include "windows/window_ops.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "windows/page_fixture.h"
#include "windows/standin.h"

namespace wintest {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr int kRefresh = 103;
constexpr int kClose = 112;
// Far beyond any wait the page may make; the watchdogs end the stand-in then, so a page that
// would block for good fails the test instead of stopping it.
constexpr DWORD kWatchdogMs = 60000;

// One stand-in window, listed and selected, that answers slowly or not at all.
class UnansweringWindowTest : public WindowPageTest {
 protected:
  void StartHung(const std::wstring& options) {
    sketchup_ = std::make_unique<StandIn>(L"SketchUp.exe", options);
    ASSERT_TRUE(sketchup_->Started());
    Click(kRefresh);
    ASSERT_EQ(Texts().size(), 1u);
  }
  std::unique_ptr<StandIn> sketchup_;
};

TEST_F(UnansweringWindowTest, NoOperationWaitsForAHungWindow) {
  StartHung(L"--window --title Hung --rect 300 200 400 300");
  HWND window = sketchup_->Window(0);
  PostMessageW(window, kStandInHang, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return IsHungAppWindow(window) != FALSE; }, 20000));

  for (int button : {104, 107, 108, 109, 110, 111, 112}) {
    SCOPED_TRACE(testing::Message() << "button " << button);
    Watchdog watchdog(sketchup_->Id(), kWatchdogMs);
    BoxAnswerer answerer(GetCurrentProcessId());
    Click(button);
    ASSERT_FALSE(watchdog.Fired()) << "the page waited for a hung window";
    EXPECT_THAT(answerer.Seen(), IsEmpty());
  }
  // Nothing reached the window, and closing it refreshed a list that still shows it.
  EXPECT_TRUE(IsWindow(window));
  EXPECT_TRUE(IsWindowEnabled(window));
  EXPECT_THAT(Texts(), ElementsAre(L"Hung"));
}

TEST_F(UnansweringWindowTest, CloseStopsWaitingWhenTheWindowHangsOverTheRequest) {
  StartHung(L"--window --title Stuck --hang-on-close");
  Watchdog watchdog(sketchup_->Id(), kWatchdogMs);
  Click(kClose);
  ASSERT_FALSE(watchdog.Fired()) << "the page waited for a window that hung over its close request";
  EXPECT_TRUE(IsHungAppWindow(sketchup_->Window(0)));
  EXPECT_THAT(Texts(), ElementsAre(L"Stuck"));
}

TEST_F(UnansweringWindowTest, CloseWaitsWhileTheWindowAsksItsUser) {
  StartHung(L"--window --title Asking --ask-close");
  // Answered later than the platform's hung threshold: a window that asks keeps taking messages,
  // so it must not be taken for hung.
  constexpr DWORD kAnswerAfterMs = 7000;
  BoxAnswerer answerer(sketchup_->Id(), kAnswerAfterMs);
  Watchdog watchdog(sketchup_->Id(), kWatchdogMs);
  Click(kClose);
  const DWORD returned = GetTickCount();
  ASSERT_FALSE(watchdog.Fired());
  const std::vector<SeenBox> seen = answerer.Seen();
  ASSERT_EQ(seen.size(), 1u) << "the stand-in's question was not up while the page waited";
  EXPECT_EQ(seen[0].text, L"Close?");
  EXPECT_GE(static_cast<LONG>(returned - seen[0].answeredAt), 0) << "the page stopped waiting before the answer";
  EXPECT_FALSE(IsWindow(sketchup_->Window(0)));
  EXPECT_THAT(Texts(), IsEmpty());
}

TEST_F(UnansweringWindowTest, CloseOnAWindowThatAsksAndIsToldNoKeepsIt) {
  StartHung(L"--window --title Kept --ask-close");
  BoxAnswerer answerer(sketchup_->Id(), 200, IDCANCEL);
  Watchdog watchdog(sketchup_->Id(), kWatchdogMs);
  Click(kClose);
  ASSERT_FALSE(watchdog.Fired());
  EXPECT_EQ(answerer.Seen().size(), 1u);
  EXPECT_TRUE(IsWindow(sketchup_->Window(0)));
  EXPECT_THAT(Texts(), ElementsAre(L"Kept"));
}

}  // namespace
}  // namespace wintest
