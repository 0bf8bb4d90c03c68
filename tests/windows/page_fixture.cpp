/*
 * Builds the window page inside a plain main window and lets tests read its list and frames and
 * act on it as a user would. SetUp prepares the application data, then the main window, then the
 * page; with createInSetUp_ false the test calls CreatePage itself. The list helpers need the
 * handles that CreatePage stores. Actions are sent, not posted, so the page has handled them when
 * the helper returns.
 */
#include "windows/page_fixture.h"

#include <commctrl.h>

#include "ui/app_data.h"
#include "ui/drawn.h"
#include "ui/form.h"
#include "windows/window_page.h"

namespace wintest {

namespace {
constexpr wchar_t kMainClass[] = L"VqTestMainWindow";

}  // namespace

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

HWND CreateMainWindow() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // The class stays registered for the whole process, so only the first test registers it.
  if (!GetClassInfoExW(GetModuleHandleW(nullptr), kMainClass, &wc)) {
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kMainClass;
    RegisterClassExW(&wc);
  }
  return CreateWindowExW(0, kMainClass, L"VorlinQuillo安装器", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}


void WindowPageTest::SetUp() {
  ui::InitAppData(L"VorlinQuillo安装器");
  main_ = CreateMainWindow();
  ASSERT_NE(main_, nullptr);
  if (createInSetUp_) {
    CreatePage();
    // Lets work that was posted during creation run before the test body.
    PumpMessages();
  }
}

void WindowPageTest::CreatePage() {
  page_ = CreateWindowPage(main_);
  ASSERT_NE(page_, nullptr);
  list_ = GetDlgItem(page_, 102);
  ASSERT_NE(list_, nullptr);
}

void WindowPageTest::TearDown() {
  // TearDown also runs after a SetUp that failed, when there may be no main window.
  if (main_) DestroyWindow(main_);
  PumpMessages();
}

std::vector<std::wstring> WindowPageTest::Texts() const {
  std::vector<std::wstring> texts;
  const int count = static_cast<int>(SendMessageW(list_, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // The reported length leaves out the terminator, so a text of three characters gets room for
    // four. The resize then cuts it to what was copied.
    std::wstring text(static_cast<size_t>(SendMessageW(list_, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(SendMessageW(list_, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
    texts.push_back(text);
  }
  return texts;
}

std::vector<HWND> WindowPageTest::Handles() const {
  std::vector<HWND> handles;
  const int count = static_cast<int>(SendMessageW(list_, LB_GETCOUNT, 0, 0));
  // Each list item carries its window's handle as item data.
  for (int i = 0; i < count; ++i) handles.push_back(reinterpret_cast<HWND>(SendMessageW(list_, LB_GETITEMDATA, i, 0)));
  return handles;
}

int WindowPageTest::Selection() const {
  LRESULT selected = SendMessageW(list_, LB_GETCURSEL, 0, 0);
  return selected == LB_ERR ? -1 : static_cast<int>(selected);
}

std::wstring WindowPageTest::FrameCaption(int id) const {
  ui::Form* form = ui::FormFromWindow(page_);
  // The markers make a failed comparison show whether the form or the frame was absent.
  if (!form) return L"<no form>";
  for (const auto& drawn : form->drawn)
    if (drawn->id == id) return drawn->caption;
  return L"<no frame>";
}

void WindowPageTest::Click(int buttonId) {
  HWND button = GetDlgItem(page_, buttonId);
  ASSERT_NE(button, nullptr) << "no button " << buttonId;
  // The command goes straight to the page, so this works on a disabled or hidden button too.
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void WindowPageTest::SelectAsUser(int index) {
  SendMessageW(list_, LB_SETCURSEL, index, 0);
  // LB_SETCURSEL sends no notification of its own, so the one a user's click would cause is sent
  // by hand.
  SendMessageW(page_, WM_COMMAND, MAKEWPARAM(102, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list_));
}

}  // namespace wintest
