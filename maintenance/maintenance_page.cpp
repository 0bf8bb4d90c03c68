#include "maintenance/maintenance_page.h"

#include <string>

#include "discovery/discovery.h"
#include "install/install_page.h"
#include "maintenance/environment_check.h"
#include "maintenance/maintenance_ids.h"
#include "maintenance/shell_folders.h"
#include "maintenance/uninstall.h"
#include "settings.h"
#include "ui/kit.h"

namespace {

using namespace form3;

constexpr wchar_t kYaHei9[] = L"Microsoft YaHei,9,0";
constexpr wchar_t kOpenFailed[] = L"打开路径失败，路径可能不存在！";

struct MaintenancePage {
  ui::Form* form = nullptr;
  ui::Drawn* frame1 = nullptr;
  ui::Drawn* frame2 = nullptr;
  HWND list1 = nullptr;
  HWND uninstall = nullptr;  // Command1 index 0
};

MaintenancePage* g_page = nullptr;

struct Command1Member {
  int index;
  int id;
  const wchar_t* caption;
  int x, y;
  const wchar_t* hint;
  const wchar_t* font;
};

constexpr Command1Member kCommand1[] = {
    {kUninstallIndex, kIdbUninstall, L"卸载插件", 232, 41, L"", L"Microsoft YaHei,9"},
    {kPluginFolderIndex, kIdbPluginFolder, L"插件目录", 317, 41, L"", L"Microsoft YaHei,9"},
    {kSketchUpFolderIndex, kIdbSketchUpFolder, L"草图目录", 232, 89, L"打开草图大师启动程序所在目录",
     L"Microsoft YaHei,9,0"},
    {kCheckIndex, kIdbCheck, L"环境检测", 317, 89, L"检测当前草图版本插件安装环境", L"Microsoft YaHei,9,0"},
    {kWebsiteIndex, kIdbWebsite, L"访问官网", 232, 137, L"", L"Microsoft YaHei,9,0"},
};

int Command1IndexOf(int id) {
  for (const Command1Member& member : kCommand1)
    if (member.id == id) return member.index;
  return -1;
}

int Message(const std::wstring& text, UINT flags = MB_OK) { return ui::ShowMessage(g_page->form->hwnd, text, flags); }

// The uninstall button is enabled exactly while the plug-in is installed for the entry.
void ApplyUninstallRule(const std::wstring& entry) {
  ui::EnableControl(g_page->uninstall, IsPluginInstalled(entry, kAutomaticFolder));
}

void OnLoad(ui::Form&) {
  ListVersionsFromRegistry(g_page->list1, *g_page->frame1);
  if (SendMessageW(g_page->list1, LB_GETCURSEL, 0, 0) == LB_ERR) return;
  ApplyUninstallRule(ui::SelectedListText(g_page->list1));
}

// LB_SETCURSEL sends the other list no notification, so the two pages do not echo each other.
void OnList1SelectionChanged() {
  const LRESULT index = SendMessageW(g_page->list1, LB_GETCURSEL, 0, 0);
  if (index == LB_ERR) return;
  if (HWND installList = InstallPageList()) SendMessageW(installList, LB_SETCURSEL, index, 0);
  ApplyUninstallRule(ui::SelectedListText(g_page->list1));
}

void OnInstallSelectionChanged() {
  HWND installList = InstallPageList();
  if (!g_page || !installList) return;
  const LRESULT index = SendMessageW(installList, LB_GETCURSEL, 0, 0);
  if (index == LB_ERR) return;
  SendMessageW(g_page->list1, LB_SETCURSEL, index, 0);
  ApplyUninstallRule(ui::SelectedListText(installList));
}

void Uninstall(const std::wstring& entry) {
  const UninstallOutcome outcome = UninstallPlugin(
      entry, [] { return Message(L"确定要卸载VorlinQuillo安装器吗？", MB_OKCANCEL) == IDOK; });
  switch (outcome.result) {
    case UninstallResult::NotInstalled:
    case UninstallResult::Cancelled:
      return;
    case UninstallResult::SketchUpRunning:
      Message(L"为保证卸载成功，请先退出草图大师！");
      return;
    case UninstallResult::Done:
      ui::EnableControl(g_page->uninstall, false);
      Message(L"卸载成功！");
      return;
    case UninstallResult::Failed:
      ApplyUninstallRule(entry);
      Message(L"卸载失败：部分文件无法删除。请关闭草图大师及其他正在使用插件文件的程序后重试。");
      return;
  }
}

void OpenPluginFolder(const std::wstring& entry) {
  if (!ExploreFolder(GetPluginFolder(entry, kPerUserFolder))) Message(kOpenFailed);
}

void ShowSketchUpFolder(const std::wstring& entry) {
  const std::wstring dir = GetSketchUpInstallDir(entry, false);
  const std::wstring exe = dir + L"SketchUp.exe";
  if (PathExists(exe)) {
    ShowFileInFolder(exe);
  } else if (!ExploreFolder(dir)) {
    Message(kOpenFailed);
  }
}

void OnCommand1Clicked(int index) {
  if (SendMessageW(g_page->list1, LB_GETCOUNT, 0, 0) <= 0) {
    Message(L"未检测到已安装的草图大师，请先安装草图大师！");
    return;
  }
  if (SendMessageW(g_page->list1, LB_GETCURSEL, 0, 0) == LB_ERR) {
    Message(L"请选择要操作的草图版本！");
    return;
  }
  const std::wstring entry = ui::SelectedListText(g_page->list1);
  switch (index) {
    case kUninstallIndex:
      Uninstall(entry);
      break;
    case kPluginFolderIndex:
      OpenPluginFolder(entry);
      break;
    case kSketchUpFolderIndex:
      ShowSketchUpFolder(entry);
      break;
    case kCheckIndex:
      RunEnvironmentCheck(entry, g_page->form->hwnd);
      break;
    case kWebsiteIndex:
      ui::OpenWebPage(nullptr, L"http://" + std::wstring(settings::kWebsiteHost) + L"/");
      break;
  }
}

bool HandleMessage(ui::Form& form, UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
  if (msg == WM_NCDESTROY) {
    if (g_page && g_page->form == &form) {
      SetInstallSelectionListener(nullptr);
      delete g_page;
      g_page = nullptr;
    }
    return false;
  }
  if (msg != WM_COMMAND || !g_page || g_page->form != &form) return false;
  const int id = LOWORD(wp);
  const int code = HIWORD(wp);
  if (id == kIdlVersions && code == LBN_SELCHANGE) {
    OnList1SelectionChanged();
  } else if (code == BN_CLICKED && Command1IndexOf(id) >= 0) {
    OnCommand1Clicked(Command1IndexOf(id));
  } else {
    return false;
  }
  result = 0;
  return true;
}

void AddControls(MaintenancePage& page) {
  ui::Form& form = *page.form;
  page.frame1 = ui::AddFrame(form, kIdgVersions, 11, 15, 200, 210, L"选择草图版本", kYaHei9);

  ui::ControlSpec list;
  list.keyword = L"LISTBOX";
  list.id = kIdlVersions;
  list.x = 15, list.y = 36, list.width = 193, list.height = 185;
  list.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  list.exStyle = WS_EX_CLIENTEDGE;
  page.list1 = ui::AddControl(form, list);
  ui::SetControlFont(page.list1, kYaHei9);
  SendMessageW(page.list1, LB_SETITEMHEIGHT, 0, ui::ScaleY(18));
  ui::SetTooltip(page.list1, L"当前已安装的SU版本列表");

  page.frame2 = ui::AddFrame(form, kIdgFunctions, 224, 15, 180, 210, L"功能模块", kYaHei9);

  for (const Command1Member& member : kCommand1) {
    ui::ControlSpec button;
    button.keyword = L"BUTTON";
    button.id = member.id;
    button.caption = member.caption;
    button.x = member.x, button.y = member.y, button.width = 80, button.height = 30;
    button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER;
    // The uninstall button waits for the load step to find the plug-in installed.
    if (member.index == kUninstallIndex) button.style |= WS_DISABLED;
    HWND hwnd = ui::AddControl(form, button);
    ui::SetControlFont(hwnd, member.font);
    ui::SetTooltip(hwnd, member.hint);
    if (member.index == kUninstallIndex) page.uninstall = hwnd;
  }
}

}  // namespace

HWND CreateMaintenancePage(HWND parent) {
  if (g_page) return nullptr;  // one page at a time: its record is the global one
  ui::FormSpec design;
  design.name = L"Form3";
  design.caption = L"插件管理";
  design.width = 416, design.height = 239;
  design.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  design.exStyle = WS_EX_CONTROLPARENT;
  design.parent = parent;
  design.handler = HandleMessage;
  design.onLoad = OnLoad;
  ui::Form* form = ui::CreateForm(design);
  if (!form) return nullptr;

  g_page = new MaintenancePage;
  g_page->form = form;
  form->page = g_page;
  AddControls(*g_page);
  ui::SetFormIcons(*form, L"AAAAA_APPICON");
  SetInstallSelectionListener(OnInstallSelectionChanged);

  ui::PostDeferredLoad(*form);
  ShowWindow(form->hwnd, SW_SHOWNORMAL);
  return form->hwnd;
}
