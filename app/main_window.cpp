#include "app/main_window.h"

#include <commctrl.h>

#include <cstdio>

#include "app/run_application.h"
#include "discovery/login_user.h"
#include "install/install_page.h"
#include "maintenance/maintenance_page.h"
#include "settings.h"
#include "ui/kit.h"
#include "windows/window_page.h"

namespace {
constexpr int kTabControlId = 102;
constexpr int kStatusId = 103;

ui::UniqueImageList tabImages;

MainWindow mainWindow;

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
  SendMessageW(mainWindow.status, WM_SIZE, 0, 0);
  ui::LayoutPanels(mainWindow.status);
  RECT statusRect{}, tabRect{};
  GetWindowRect(mainWindow.status, &statusRect);
  GetWindowRect(mainWindow.tabs, &tabRect);
  int width = clientWidth;
  int height = clientHeight - (statusRect.bottom - statusRect.top);
  if (width <= 0) width = tabRect.right - tabRect.left;
  if (height <= 0) height = tabRect.bottom - tabRect.top;
  SetWindowPos(mainWindow.tabs, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowPageOfSelectedTab(int showCommand) {
  int selected = static_cast<int>(SendMessageW(mainWindow.tabs, TCM_GETCURSEL, 0, 0));
  if (HWND page = ui::TabPage(mainWindow.tabs, selected)) ShowWindow(page, showCommand);
}

void OnNotify(const NMHDR& nm) {
  if (nm.idFrom == kTabControlId && nm.code == TCN_SELCHANGING) {
    ShowPageOfSelectedTab(SW_HIDE);
  } else if (nm.idFrom == kTabControlId && nm.code == TCN_SELCHANGE) {
    ShowPageOfSelectedTab(SW_SHOW);
    SetFocus(mainWindow.tabs);
  } else if (nm.idFrom == kStatusId && nm.code == NM_CLICK) {
    if (reinterpret_cast<const NMMOUSE&>(nm).dwItemSpec == 0)
      ui::OpenWebPage(mainWindow.hwnd, std::wstring(L"http://") + settings::kWebsiteHost + L"/fzgx");
  }
}

bool MainHandler(ui::Form&, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_SIZE:
      OnSize(wp, LOWORD(lp), HIWORD(lp));
      return true;
    case WM_NOTIFY:
      OnNotify(*reinterpret_cast<const NMHDR*>(lp));
      result = FALSE;  // a tab change is always allowed
      return true;
    case WM_DESTROY:
      mainWindow = MainWindow{};
      return false;
    case WM_NCDESTROY:
      tabImages.reset();
      return false;
  }
  return false;
}

bool MainControlProc(HWND control, UINT msg, WPARAM, LPARAM, LRESULT&) {
  if (msg == WM_SIZE && control == mainWindow.tabs) ui::PlacePages(control);
  return false;
}

void AddPages() {
  using CreatePage = HWND (*)(HWND);
  struct Tab {
    const wchar_t* text;
    CreatePage create;
  };
  const Tab tabs[] = {{L"插件管理", CreateInstallPage}, {L"实用工具", CreateMaintenancePage}, {L"窗口管理", CreateWindowPage}};
  for (const Tab& tab : tabs) {
    int index = ui::AppendTab(mainWindow.tabs, tab.text);
    HWND page = tab.create(mainWindow.tabs);
    ui::AttachPage(mainWindow.tabs, index, page);
    if (page) ShowWindow(page, SW_HIDE);
  }
  SendMessageW(mainWindow.tabs, TCM_SETCURSEL, 0, 0);
  if (HWND first = ui::TabPage(mainWindow.tabs, 0)) ShowWindow(first, SW_SHOW);
  SendMessageW(mainWindow.tabs, TCM_SETITEMSIZE, 0, MAKELPARAM(ui::ScaleX(80), ui::ScaleY(22)));
  SendMessageW(mainWindow.tabs, TCM_SETPADDING, 0, MAKELPARAM(ui::ScaleX(4), ui::ScaleY(4)));
  ui::PlacePages(mainWindow.tabs);
}

void AddStatusBar(ui::Form& form) {
  mainWindow.status = ui::AddControl(form, {L"STATUSBAR", kStatusId, L"", 0, 0, 0, 0, 0x56000803, 0, MainControlProc});
  if (!mainWindow.status) return;
  struct Panel {
    const wchar_t* text;
    UINT style;
    int width;
  };
  const Panel panels[] = {{L"\t更新记录", SBT_POPOUT, 0}, {L"\t用户名", 0, 55}, {L"\t", 0, 110}, {L"\t系统时间", 0, 65}, {L"", 0, 0}};
  for (const Panel& panel : panels) ui::AppendPanel(mainWindow.status, panel.text, L"", panel.style, panel.width);
  ui::SetControlFont(mainWindow.status, L"Microsoft YaHei,9,0");
  SendMessageW(mainWindow.status, SB_SETBKCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_BTNFACE)));
}

void OnMainLoad(ui::Form&) { FillStatusPanels(); }
}  // namespace

MainWindow& TheMainWindow() { return mainWindow; }

std::wstring FormatDate(const SYSTEMTIME& date) {
  wchar_t text[16];
  swprintf(text, 16, L"%04u-%02u-%02u", date.wYear, date.wMonth, date.wDay);
  return text;
}

void FillStatusPanels() {
  ui::SetPanelText(mainWindow.status, 2, GetLoginUserName());
  SYSTEMTIME now{};
  GetLocalTime(&now);
  ui::SetPanelText(mainWindow.status, 4, FormatDate(now));
}

void ShowMainWindow() {
  ui::FormSpec design;
  design.name = L"Form1";
  design.caption = kApplicationTitle;
  design.width = 430;
  design.height = 320;
  design.style = 0x86CA0000;
  design.exStyle = 0x00010100;
  design.handler = MainHandler;
  design.onLoad = OnMainLoad;
  ui::Form* form = ui::CreateForm(design);
  if (!form) return;
  mainWindow.hwnd = form->hwnd;

  ui::SetFormIcons(*form, L"AAAAA_APPICON");
  CenterOnWorkArea(form->hwnd);

  mainWindow.tabs = ui::AddControl(*form, {L"TABCONTROL", kTabControlId, L"", 0, 0, 400, 260, 0x56020400,
                                           WS_EX_CONTROLPARENT, MainControlProc});
  if (mainWindow.tabs) {
    tabImages.reset(ImageList_Create(ui::ScaleX(16), ui::ScaleY(16), ILC_COLOR32 | ILC_MASK, 2, 10));
    SendMessageW(mainWindow.tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(tabImages.get()));
    AddPages();
  }
  AddStatusBar(*form);
  ui::PostDeferredLoad(*form);
  ui::ShowModal(*form, SW_SHOWNORMAL);
}
