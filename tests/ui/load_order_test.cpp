// The main window in-process: its load step (the status panels) runs after the install page's
// load has filled that page's version list. A hook sees each message as the loop takes it, so the
// order is read at the moment the main window's load step comes up, not guessed from outside.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>

#include "app/main_window.h"
#include "support/kit_environment.h"
#include "ui/drawn.h"
#include "ui/form.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new vqtest::KitEnvironment);

constexpr int kInstallFrameId = 108;

struct Seen {
  bool mainLoadTaken = false;
  std::optional<std::wstring> installFrame;  // the install page's version frame at that moment
  std::wstring datePanel;
};
Seen g_seen;
HHOOK g_hook = nullptr;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

BOOL CALLBACK FindInstallFrame(HWND child, LPARAM) {
  if (ClassOf(child) != L"VorlinQuillo安装器_Form2") return TRUE;
  if (ui::Form* page = ui::FormFromWindow(child))
    for (const auto& drawn : page->drawn)
      if (drawn->id == kInstallFrameId) g_seen.installFrame = drawn->caption;
  return FALSE;
}

LRESULT CALLBACK OnMessageTaken(int code, WPARAM wp, LPARAM lp) {
  const MSG& msg = *reinterpret_cast<const MSG*>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE && msg.message == ui::kMsgDeferredLoad &&
      msg.wParam == ui::kMsgDeferredLoad && ClassOf(msg.hwnd) == L"VorlinQuillo安装器_Form1" && !g_seen.mainLoadTaken) {
    g_seen.mainLoadTaken = true;
    EnumChildWindows(msg.hwnd, FindInstallFrame, 0);
    wchar_t date[32] = {};
    SendMessageW(GetDlgItem(msg.hwnd, 103), SB_GETTEXTW, 4, reinterpret_cast<LPARAM>(date));
    g_seen.datePanel = date;
    PostMessageW(msg.hwnd, WM_CLOSE, 0, 0);  // seen: the window may go
  }
  return CallNextHookEx(g_hook, code, wp, lp);
}

// No SketchUp in the test's prefix: the install page's load step sets its frame to say so.
TEST(LoadOrder, TheInstallPageIsLoadedBeforeTheMainWindowsStatusPanels) {
  g_hook = SetWindowsHookExW(WH_GETMESSAGE, OnMessageTaken, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_hook, nullptr);
  ShowMainWindow();
  UnhookWindowsHookEx(g_hook);

  ASSERT_TRUE(g_seen.mainLoadTaken) << "the main window's load step never came";
  EXPECT_EQ(g_seen.datePanel, L"") << "the status panels were filled before the main window's load step";
  EXPECT_EQ(g_seen.installFrame, std::optional<std::wstring>(L"请先安装草图大师"))
      << "the install page had not run its load step";
}

}  // namespace
