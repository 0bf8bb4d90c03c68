#include "app/main_window.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>

#include "app/plugin_recovery.h"
#include "app/run_application.h"
#include "app/session_end.h"
#include "base/login_user.h"
#include "install/install_page.h"
#include "maintenance/maintenance_page.h"
#include "settings.h"
#include "ui/control.h"
#include "ui/dpi.h"
#include "ui/form.h"
#include "ui/handles.h"
#include "ui/message_box.h"
#include "ui/page.h"
#include "ui/status_bar.h"
#include "ui/tab_control.h"
#include "ui/tab_pages.h"
#include "ui/web_page.h"
#include "windows/window_page.h"

namespace {
constexpr int kTabControl1 = 102;  // the three pages
constexpr int kStatus1 = 103;      // the status bar

// The window's styles as designed: a popup with caption, system menu and minimize box that clips
// its children and siblings; a control parent with a window edge.
constexpr DWORD kMainStyle =
    WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kMainExStyle = WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE;
static_assert(kMainStyle == 0x86CA0000 && kMainExStyle == 0x00010100, "the main window's designed styles");
constexpr DWORD kTabStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_GROUP | TCS_FIXEDWIDTH;
static_assert(kTabStyle == 0x56020400, "the tab control's designed style");
constexpr DWORD kStatusStyle =
    WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CCS_BOTTOM | SBARS_TOOLTIPS;
static_assert(kStatusStyle == 0x56000803, "the status bar's designed style");

// The status bar's panels.
enum StatusPanel : int {
  kUpdateLogPanel = 0,  // a click opens the update log
  kUserLabelPanel = 1,
  kUserNamePanel = 2,
  kDateLabelPanel = 3,
  kDatePanel = 4,
};

// The main window's own posted steps after its load step.
constexpr UINT kMsgBuildHiddenPage = WM_APP + 0x140;  // wParam: the tab whose page comes next
constexpr UINT kMsgStartRecovery = WM_APP + 0x141;
constexpr UINT kMsgRecoveryEnded = WM_APP + 0x142;

using CreatePage = HWND (*)(HWND parent);
struct Tab {
  const wchar_t* text;
  CreatePage create;
};
const Tab kTabs[] = {{L"插件管理", CreateInstallPage}, {L"实用工具", CreateMaintenancePage}, {L"窗口管理", CreateWindowPage}};
constexpr int kTabCount = static_cast<int>(std::size(kTabs));
constexpr int kMaintenanceTab = 1;

// A selection step of the install page that the maintenance page did not follow yet.
struct Selection {
  int index = -1;
  std::wstring entry;
};

struct MainWindow {
  HWND hwnd = nullptr;
  HWND tabs = nullptr;    // TabControl1
  HWND status = nullptr;  // Status1
  ui::UniqueImageList tabImages;
  SIZE laidOut{-1, -1};  // the client size of the last size pass
  int nextHiddenPage = -1;  // the page the posted build step is for; others' posts find nothing
  bool pageBuilt[kTabCount] = {};  // tried, also when the page could not be made
  // Until the maintenance page has run its load step, the install page's last selection step waits here.
  bool maintenanceFollows = false;
  std::optional<Selection> unfollowed;
};

// Made by ShowMainWindow, freed when the window is destroyed.
std::unique_ptr<MainWindow> mainWindow;

void CenterOnWorkArea(HWND hwnd) {
  RECT area{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
    area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT rc{};
  GetWindowRect(hwnd, &rc);
  int width = rc.right - rc.left, height = rc.bottom - rc.top;
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  if (x + width > area.right) x = area.right - width;
  if (y + height > area.bottom) y = area.bottom - height;
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OnSize(WPARAM kind, int clientWidth, int clientHeight) {
  if (kind == SIZE_MINIMIZED) return;
  // The load step's size pass finds the layout made before the window was shown.
  if (clientWidth == mainWindow->laidOut.cx && clientHeight == mainWindow->laidOut.cy) return;
  mainWindow->laidOut = SIZE{clientWidth, clientHeight};
  ui::StatusBar(mainWindow->status).Relayout();
  ui::LayoutPanels(mainWindow->status);
  RECT statusRect{}, tabRect{};
  GetWindowRect(mainWindow->status, &statusRect);
  GetWindowRect(mainWindow->tabs, &tabRect);
  int width = clientWidth;
  int height = clientHeight - (statusRect.bottom - statusRect.top);
  if (width <= 0) width = tabRect.right - tabRect.left;
  if (height <= 0) height = tabRect.bottom - tabRect.top;
  SetWindowPos(mainWindow->tabs, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The two version lists keep their selections in step by position.
void OnInstallSelectionChanged(int index, const std::wstring& entry) {
  if (!mainWindow) return;
  if (mainWindow->maintenanceFollows)
    FollowInstallSelection(index, entry);
  else
    mainWindow->unfollowed = Selection{index, entry};
}
void OnMaintenanceSelectionChanged(int index) { SelectInstallVersion(index); }

// Its load step selected item 0; a selection step taken on the install page before then applies now.
void OnMaintenanceLoaded() {
  if (!mainWindow) return;
  mainWindow->maintenanceFollows = true;
  if (!mainWindow->unfollowed) return;
  Selection selection = std::move(*mainWindow->unfollowed);
  mainWindow->unfollowed.reset();
  FollowInstallSelection(selection.index, selection.entry);
}

// Creates the tab's page once, hidden, over the display area. The maintenance page says when its
// load step has run.
HWND BuildPage(int index) {
  if (!mainWindow->tabs || index < 0 || index >= kTabCount) return nullptr;
  if (mainWindow->pageBuilt[index]) return ui::TabPage(mainWindow->tabs, index);
  mainWindow->pageBuilt[index] = true;
  HWND page = kTabs[index].create(mainWindow->tabs);
  ui::AttachPage(mainWindow->tabs, index, page);
  if (!page) return nullptr;
  ShowWindow(page, SW_HIDE);
  ui::PlacePage(mainWindow->tabs, page);
  if (index == 0) {
    SetInstallSelectionListener(OnInstallSelectionChanged);
    // The uninstall button's rule reads the install state, which an install changes.
    SetInstallFinishedListener(RefreshUninstallButton);
  }
  if (index == kMaintenanceTab) {
    SetMaintenanceSelectionListener(OnMaintenanceSelectionChanged);
    SetMaintenanceBusyCheck(InstallRunning);
    SetMaintenanceHold(HoldForUninstall);
    SetMaintenanceLoadListener(OnMaintenanceLoaded);
  }
  return page;
}

// The pages not on screen are built one per posted message after the first paint, so that the
// thread answers what is sent to it between the two.
void PostBuildHiddenPage(int index) {
  mainWindow->nextHiddenPage = index;
  PostMessageW(mainWindow->hwnd, kMsgBuildHiddenPage, static_cast<WPARAM>(index), 0);
}

void OnBuildHiddenPage(WPARAM index) {
  if (mainWindow->nextHiddenPage < 0 || index != static_cast<WPARAM>(mainWindow->nextHiddenPage)) return;
  mainWindow->nextHiddenPage = -1;
  BuildPage(static_cast<int>(index));
  if (index + 1 < kTabCount) PostBuildHiddenPage(static_cast<int>(index) + 1);
}

// A tab chosen before its page was built builds it at once.
void ShowPageOfSelectedTab(int showCommand) {
  int selected = ui::TabControl(mainWindow->tabs).Selected();
  HWND page = showCommand == SW_HIDE ? ui::TabPage(mainWindow->tabs, selected) : BuildPage(selected);
  if (page) ShowWindow(page, showCommand);
}

void OnNotify(const NMHDR& nm) {
  if (nm.idFrom == kTabControl1 && nm.code == TCN_SELCHANGING) {
    ShowPageOfSelectedTab(SW_HIDE);
  } else if (nm.idFrom == kTabControl1 && nm.code == TCN_SELCHANGE) {
    ShowPageOfSelectedTab(SW_SHOW);
    // On the tab strip, as designed, by a click or a key alike: the arrow keys then go on to the
    // next tab, and Tab into the page now shown. The strip is still no Tab stop.
    SetFocus(mainWindow->tabs);
  } else if (nm.idFrom == kStatus1 && nm.code == NM_CLICK) {
    if (reinterpret_cast<const NMMOUSE&>(nm).dwItemSpec == kUpdateLogPanel)
      ui::OpenWebPage(mainWindow->hwnd, std::wstring(L"http://") + settings::kWebsiteHost + L"/fzgx");
  }
}

bool MainNotify(ui::Form&, const NMHDR& nm, LRESULT& result) {
  if (!mainWindow) return false;
  OnNotify(nm);
  result = FALSE;  // a tab change is always allowed
  return true;
}

// Ctrl+Tab and Ctrl+PgDn go to the next tab, Ctrl+Shift+Tab and Ctrl+PgUp to the previous one,
// wrapping, as in Windows' tabbed windows; the tab strip itself stays out of the Tab order.
bool OnMainKey(ui::Form&, const MSG& key) {
  if (!mainWindow || !mainWindow->tabs || GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return false;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  int step = 0;
  if (key.wParam == VK_TAB) step = shift ? -1 : 1;
  else if (key.wParam == VK_NEXT && !shift) step = 1;
  else if (key.wParam == VK_PRIOR && !shift) step = -1;
  if (step == 0) return false;
  ui::StepTab(mainWindow->tabs, step);
  return true;
}

bool MainHandler(ui::Form& form, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (OnSessionMessage(form.hwnd, msg, wp, result)) return true;
  switch (msg) {
    case WM_SIZE:
      if (mainWindow) OnSize(wp, LOWORD(lp), HIWORD(lp));
      return true;
    case kMsgBuildHiddenPage:
      if (mainWindow) OnBuildHiddenPage(wp);
      return true;
    case kMsgStartRecovery:
      StartStartupRecovery(form.hwnd, kMsgRecoveryEnded);
      return true;
    case kMsgRecoveryEnded:
      // A loader put back or finished changes what the uninstall button's rule reads.
      RefreshUninstallButton();
      if (std::wstring notice = TakeStartupRecoveryNotice(); !notice.empty()) ui::ShowMessage(form.hwnd, notice);
      return true;
    case WM_CLOSE:
      // An install writing into a Plugins folder is let finish, with no new work started meanwhile;
      // its end closes the window again. So is a recovery of an install that stopped halfway, and
      // an uninstall's removal.
      if (RecoveryLetsClose(form.hwnd) && InstallLetsClose(form.hwnd) && UninstallLetsClose(form.hwnd)) return false;
      EnableWindow(form.hwnd, FALSE);
      return true;
    case WM_NCDESTROY:
      mainWindow.reset();
      return false;
  }
  return false;
}

bool MainControlProc(HWND control, UINT msg, WPARAM, LPARAM, LRESULT&) {
  if (msg == WM_SIZE && mainWindow && control == mainWindow->tabs) ui::PlacePages(control);
  return false;
}

// The tabs, and the install page, the one on screen at start; the other two follow the first paint.
void AddPages() {
  for (const Tab& tab : kTabs) ui::AppendTab(mainWindow->tabs, tab.text);
  BuildPage(0);
  ui::TabControl tabs(mainWindow->tabs);
  tabs.Select(0);
  if (HWND first = ui::TabPage(mainWindow->tabs, 0)) ShowWindow(first, SW_SHOW);
  tabs.SetItemSize(ui::ScaleX(80), ui::ScaleY(22));
  tabs.SetPadding(ui::ScaleX(4), ui::ScaleY(4));
  ui::PlacePages(mainWindow->tabs);
}

HWND AddStatusControl(ui::Form& form) {
  ui::ControlSpec control;
  control.keyword = L"STATUSBAR";
  control.id = kStatus1;
  control.style = kStatusStyle;
  control.proc = MainControlProc;
  return ui::AddControl(form, control);
}

void AddStatusBar(ui::Form& form) {
  mainWindow->status = AddStatusControl(form);
  if (!mainWindow->status) return;
  ui::AppendPanels(mainWindow->status, {{L"\t更新记录", L"", SBT_POPOUT, 0},
                                        {L"\t用户名", L"", 0, 55},
                                        {L"\t", L"", 0, 110},
                                        {L"\t系统时间", L"", 0, 65},
                                        {L"", L"", 0, 0}});
  ui::SetControlFont(mainWindow->status, ui::kPageFont);
  ui::StatusBar(mainWindow->status).SetBkColor(GetSysColor(COLOR_BTNFACE));
}

std::wstring FormatDate(const SYSTEMTIME& date) {
  wchar_t text[16];
  swprintf(text, 16, L"%04u-%02u-%02u", date.wYear, date.wMonth, date.wDay);
  return text;
}

void FillStatusPanels() {
  // Painted once, by the load step's repaint that follows.
  SendMessageW(mainWindow->status, WM_SETREDRAW, FALSE, 0);
  ui::SetPanelText(mainWindow->status, kUserNamePanel, base::GetLoginUserName());
  SYSTEMTIME now{};
  GetLocalTime(&now);
  ui::SetPanelText(mainWindow->status, kDatePanel, FormatDate(now));
  SendMessageW(mainWindow->status, WM_SETREDRAW, TRUE, 0);
}

void OnMainLoad(ui::Form&) {
  if (!mainWindow) return;
  FillStatusPanels();
  // Runs after this step's repaint, the first paint of the whole window.
  if (mainWindow->tabs) PostBuildHiddenPage(kMaintenanceTab);
  PostMessageW(mainWindow->hwnd, kMsgStartRecovery, 0, 0);
}
}  // namespace

void ShowMainWindow() {
  ui::FormSpec design;
  design.name = L"Form1";
  design.caption = kApplicationTitle;
  design.width = 430;
  design.height = 320;
  design.style = kMainStyle;
  design.exStyle = kMainExStyle;
  design.handler = MainHandler;
  design.onNotify = MainNotify;
  design.onLoad = OnMainLoad;
  design.onKey = OnMainKey;
  ui::Form* form = ui::CreateForm(design);
  if (!form) return;
  mainWindow = std::make_unique<MainWindow>();
  mainWindow->hwnd = form->hwnd;

  ui::SetFormIcons(*form, L"AAAAA_APPICON");
  CenterOnWorkArea(form->hwnd);

  ui::ControlSpec tabs;
  tabs.keyword = L"TABCONTROL";
  tabs.id = kTabControl1;
  tabs.width = 400, tabs.height = 260;
  tabs.style = kTabStyle;
  tabs.exStyle = WS_EX_CONTROLPARENT;
  tabs.proc = MainControlProc;
  mainWindow->tabs = ui::AddControl(*form, tabs);
  if (mainWindow->tabs) {
    mainWindow->tabImages.reset(ImageList_Create(ui::ScaleX(16), ui::ScaleY(16), ILC_COLOR32 | ILC_MASK, 2, 10));
    ui::TabControl(mainWindow->tabs).SetImageList(mainWindow->tabImages.get());
    AddPages();
  }
  AddStatusBar(*form);
  // Laid out while still hidden, where moving windows costs nothing on screen; the load step's
  // size pass then finds everything in place.
  ui::SendSizeToSelf(form->hwnd);
  ui::PostDeferredLoad(*form);
  ui::ShowModal(*form, SW_SHOWNORMAL);
}
