#include "app/main_window.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <memory>

#include "app/run_application.h"
#include "base/login_user.h"
#include "install/install_page.h"
#include "install/package_download.h"
#include "maintenance/maintenance_page.h"
#include "settings.h"
#include "ui/kit.h"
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

struct MainWindow {
  HWND hwnd = nullptr;
  HWND tabs = nullptr;    // TabControl1
  HWND status = nullptr;  // Status1
  ui::UniqueImageList tabImages;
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
  SendMessageW(mainWindow->status, WM_SIZE, 0, 0);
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

void ShowPageOfSelectedTab(int showCommand) {
  int selected = static_cast<int>(SendMessageW(mainWindow->tabs, TCM_GETCURSEL, 0, 0));
  if (HWND page = ui::TabPage(mainWindow->tabs, selected)) ShowWindow(page, showCommand);
}

void OnNotify(const NMHDR& nm) {
  if (nm.idFrom == kTabControl1 && nm.code == TCN_SELCHANGING) {
    ShowPageOfSelectedTab(SW_HIDE);
  } else if (nm.idFrom == kTabControl1 && nm.code == TCN_SELCHANGE) {
    ShowPageOfSelectedTab(SW_SHOW);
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

bool MainHandler(ui::Form& form, UINT msg, WPARAM wp, LPARAM lp, LRESULT&) {
  switch (msg) {
    case WM_SIZE:
      if (mainWindow) OnSize(wp, LOWORD(lp), HIWORD(lp));
      return true;
    case WM_CLOSE:
      // An install writing into a Plugins folder is let finish, with no new work started meanwhile;
      // its end closes the window again.
      if (InstallLetsClose(form.hwnd)) return false;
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

// The two version lists keep their selections in step by position.
void OnInstallSelectionChanged(int index, const std::wstring& entry) { FollowInstallSelection(index, entry); }
void OnMaintenanceSelectionChanged(int index) { SelectInstallVersion(index); }

void AddPages() {
  using CreatePage = HWND (*)(HWND);
  struct Tab {
    const wchar_t* text;
    CreatePage create;
  };
  const Tab tabs[] = {{L"插件管理", CreateInstallPage}, {L"实用工具", CreateMaintenancePage}, {L"窗口管理", CreateWindowPage}};
  for (const Tab& tab : tabs) {
    int index = ui::AppendTab(mainWindow->tabs, tab.text);
    HWND page = tab.create(mainWindow->tabs);
    ui::AttachPage(mainWindow->tabs, index, page);
    if (page) ShowWindow(page, SW_HIDE);
  }
  SetInstallSelectionListener(OnInstallSelectionChanged);
  SetMaintenanceSelectionListener(OnMaintenanceSelectionChanged);
  SetMaintenanceBusyCheck(DownloadInProgress);
  SendMessageW(mainWindow->tabs, TCM_SETCURSEL, 0, 0);
  if (HWND first = ui::TabPage(mainWindow->tabs, 0)) ShowWindow(first, SW_SHOW);
  SendMessageW(mainWindow->tabs, TCM_SETITEMSIZE, 0, MAKELPARAM(ui::ScaleX(80), ui::ScaleY(22)));
  SendMessageW(mainWindow->tabs, TCM_SETPADDING, 0, MAKELPARAM(ui::ScaleX(4), ui::ScaleY(4)));
  ui::PlacePages(mainWindow->tabs);
}

HWND AddStatusControl(ui::Form& form) {
  ui::ControlSpec spec;
  spec.keyword = L"STATUSBAR";
  spec.id = kStatus1;
  spec.style = kStatusStyle;
  spec.proc = MainControlProc;
  return ui::AddControl(form, spec);
}

void AddStatusBar(ui::Form& form) {
  mainWindow->status = AddStatusControl(form);
  if (!mainWindow->status) return;
  struct Panel {
    const wchar_t* text;
    UINT style;
    int width;
  };
  const Panel panels[] = {{L"\t更新记录", SBT_POPOUT, 0}, {L"\t用户名", 0, 55}, {L"\t", 0, 110}, {L"\t系统时间", 0, 65}, {L"", 0, 0}};
  for (const Panel& panel : panels) ui::AppendPanel(mainWindow->status, panel.text, L"", panel.style, panel.width);
  ui::SetControlFont(mainWindow->status, ui::kPageFont);
  SendMessageW(mainWindow->status, SB_SETBKCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_BTNFACE)));
}

std::wstring FormatDate(const SYSTEMTIME& date) {
  wchar_t text[16];
  swprintf(text, 16, L"%04u-%02u-%02u", date.wYear, date.wMonth, date.wDay);
  return text;
}

void FillStatusPanels() {
  ui::SetPanelText(mainWindow->status, kUserNamePanel, base::GetLoginUserName());
  SYSTEMTIME now{};
  GetLocalTime(&now);
  ui::SetPanelText(mainWindow->status, kDatePanel, FormatDate(now));
}

void OnMainLoad(ui::Form&) {
  if (mainWindow) FillStatusPanels();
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
    SendMessageW(mainWindow->tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(mainWindow->tabImages.get()));
    AddPages();
  }
  AddStatusBar(*form);
  ui::PostDeferredLoad(*form);
  ui::ShowModal(*form, SW_SHOWNORMAL);
}
