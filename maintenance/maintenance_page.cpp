#include "maintenance/maintenance_page.h"

#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "base/files.h"
#include "discovery/install_dir.h"
#include "discovery/plugin_folders.h"
#include "discovery/version_list_box.h"
#include "maintenance/environment_check.h"
#include "maintenance/explorer.h"
#include "maintenance/maintenance_page_ids.h"
#include "maintenance/uninstall.h"
#include "maintenance/uninstall_messages.h"
#include "maintenance/uninstall_run.h"
#include "settings.h"
#include "ui/button_row.h"
#include "ui/control.h"
#include "ui/drawn.h"
#include "ui/form.h"
#include "ui/list_box.h"
#include "ui/message_box.h"
#include "ui/page.h"
#include "ui/web_page.h"

namespace {

using namespace form3;

constexpr wchar_t kOpenFailed[] = L"打开路径失败，路径可能不存在！";
// Posted by the uninstall's worker when its removal is over.
constexpr UINT kMsgUninstallEnded = WM_APP + 0x150;

struct MaintenancePage {
  ui::Form* form = nullptr;
  ui::Drawn* frame1 = nullptr;
  HWND list1 = nullptr;
  HWND uninstall = nullptr;  // Command1(0)
  MaintenanceSelectionListener selectionListener = nullptr;
  MaintenanceLoadListener loadListener = nullptr;
  InstallBusyCheck installBusy = nullptr;
  HoldPluginFolders hold = nullptr;
  HWND closeWaiting = nullptr;  // the window whose close waits for the uninstall's removal
};

// Made by CreateMaintenancePage, freed when the page's window is destroyed.
std::unique_ptr<MaintenancePage> page;

// Command1's members by index, in the order of creation and of the Tab key.
struct Command1Member {
  // The number OnCommand1Clicked switches on. The values have gaps (0, 4, 6, 7, 8), so an index is
  // not a position in kCommand1: the environment check has index 7 at position 3.
  int index;
  ui::ButtonDesign button;
};

// The uninstall button waits, disabled, for the load step to find the plug-in installed.
constexpr Command1Member kCommand1[] = {
    {kUninstallIndex, {kCommand1Uninstall, L"卸载插件", 232, 41, L"", WS_DISABLED}},
    {kPluginFolderIndex, {kCommand1PluginFolder, L"插件目录", 317, 41, L""}},
    {kSketchUpFolderIndex, {kCommand1SketchUpFolder, L"草图目录", 232, 89, L"打开草图大师启动程序所在目录"}},
    {kCheckIndex, {kCommand1Check, L"环境检测", 317, 89, L"检测当前草图版本插件安装环境"}},
    {kWebsiteIndex, {kCommand1Website, L"访问官网", 232, 137, L""}},
};
constexpr size_t kCommand1Count = std::size(kCommand1);
constexpr ui::ButtonLook kCommand1Look{80, 30, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER,
                                       ui::kPageFont};

int Command1IndexOf(int id) {
  for (const Command1Member& member : kCommand1)
    if (member.button.id == id) return member.index;
  // Matches no case in OnCommand1Clicked, so an unknown id would lead to no action.
  return -1;
}

// Needs a live page, as the box is owned by its window.
int Message(const std::wstring& text, UINT flags = MB_OK) { return ui::ShowMessage(page->form->hwnd, text, flags); }

// The uninstall button is enabled exactly while the plug-in is installed for the entry, and no
// uninstall runs.
void ApplyUninstallRule(const std::wstring& entry) {
  ui::EnableControl(page->uninstall, !UninstallRunning() && IsPluginInstalled(entry, PluginFolder::kAutomatic));
}

void ApplyUninstallRuleToSelection() {
  ui::ListBox list(page->list1);
  if (list.Selected() >= 0) ApplyUninstallRule(list.SelectedText());
}

void OnLoad(ui::Form&) {
  ListVersionsFromRegistry(page->list1, *page->frame1);
  ui::ListBox list(page->list1);
  // With nothing selected the uninstall button stays disabled, as it was created.
  if (list.Selected() >= 0) ApplyUninstallRule(list.SelectedText());
  // Called last, when the list is filled and the uninstall button is settled.
  if (page->loadListener) page->loadListener();
}

void OnList1SelectionChanged() {
  ui::ListBox list(page->list1);
  const int index = list.Selected();
  if (index < 0) return;
  if (page->selectionListener) page->selectionListener(index);
  ApplyUninstallRule(list.SelectedText());
}

// The checks and the confirmation here; the hold, the recovery and the deletions on a worker, the
// window answering meanwhile.
void Uninstall(const std::wstring& entry) {
  if (UninstallRunning()) return;  // a click that came before the button was disabled
  const UninstallResult checked =
      CheckUninstall(entry, [] { return Message(L"确定要卸载VorlinQuillo安装器吗？", MB_OKCANCEL) == IDOK; });
  if (checked != UninstallResult::kConfirmed) {
    if (const std::wstring text = UninstallResultText({checked, {}, {}}); !text.empty()) Message(text);
    return;
  }
  ui::EnableControl(page->uninstall, false);
  StartUninstallRemoval(entry, page->hold, page->form->hwnd, kMsgUninstallEnded);
}

void OnUninstallEnded() {
  std::optional<UninstallOutcome> outcome = TakeUninstallOutcome();
  if (!outcome) return;
  // A close that waited ends the program now: nobody is left to read a box.
  if (HWND closing = std::exchange(page->closeWaiting, nullptr)) {
    PostMessageW(closing, WM_CLOSE, 0, 0);
    return;
  }
  // The selection may have moved meanwhile: the rule reads the disk for the entry shown.
  ApplyUninstallRuleToSelection();
  if (const std::wstring text = UninstallResultText(*outcome); !text.empty()) Message(text);
}

// Opens the per-user folder, whichever folder holds the plug-in.
void OpenPluginFolder(const std::wstring& entry) {
  // Without APPDATA there is no folder: the shell would explore something else.
  const std::wstring folder = GetPluginFolder(entry, PluginFolder::kPerUser);
  if (folder.empty() || !ExploreFolder(folder)) Message(kOpenFailed);
}

void ShowSketchUpFolder(const std::wstring& entry) {
  const std::wstring dir = GetSketchUpInstallDir(entry, false);
  // Joined without a separator, so the program is found only when dir ends with one; otherwise the
  // folder itself is explored.
  const std::wstring exe = dir + L"SketchUp.exe";
  if (base::PathExists(exe)) {
    // ShowFileInFolder gives no result, so a failure on this branch brings no message.
    ShowFileInFolder(exe);
  } else if (!ExploreFolder(dir)) {
    Message(kOpenFailed);
  }
}

void OnCommand1Clicked(int index) {
  // Removing files that an install is about to write, or writing, would leave a half plug-in.
  if (index == kUninstallIndex && page->installBusy && page->installBusy()) {
    Message(L"正在下载文件，请等待操作完成！");
    return;
  }
  // Without a chosen version the click ends here for every button, the website one included. The
  // busy check comes earlier, so during an install the uninstall button reports that first.
  if (!CheckVersionChosen(page->list1, page->form->hwnd)) return;
  const std::wstring entry = ui::ListBox(page->list1).SelectedText();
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
      RunEnvironmentCheck(entry, page->form->hwnd);
      break;
    case kWebsiteIndex:
      ui::OpenWebPage(nullptr, L"http://" + std::wstring(settings::kWebsiteHost) + L"/");
      break;
  }
}

bool OnCommand(ui::Form&, const ui::Command& command) {
  switch (command.id) {
    case kList1:
      // Other notifications from the list, and those other than BN_CLICKED from the buttons, are
      // passed back as not handled.
      if (command.code != LBN_SELCHANGE) return false;
      OnList1SelectionChanged();
      return true;
    case kCommand1Uninstall:
    case kCommand1PluginFolder:
    case kCommand1SketchUpFolder:
    case kCommand1Check:
    case kCommand1Website:
      if (command.code != BN_CLICKED) return false;
      OnCommand1Clicked(Command1IndexOf(command.id));
      return true;
  }
  return false;
}

bool OnMessage(ui::Form&, UINT msg, WPARAM, LPARAM, LRESULT&) {
  if (msg == kMsgUninstallEnded && page) {
    OnUninstallEnded();
    return true;
  }
  if (msg == WM_NCDESTROY) page.reset();
  return false;
}

bool AddControls(MaintenancePage& record) {
  ui::Form& form = *record.form;
  record.frame1 = ui::AddFrame(form, kFrame1, 11, 15, 200, 210, L"选择草图版本", ui::kPageFont);
  record.list1 = AddVersionList(form, {kList1, 15, 36, 193, 185, kFrame1});
  if (!record.list1) return false;
  ui::AddFrame(form, kFrame2, 224, 15, 180, 210, L"功能模块", ui::kPageFont);

  ui::ButtonDesign buttons[kCommand1Count];
  HWND made[kCommand1Count] = {};
  for (size_t i = 0; i < kCommand1Count; ++i) buttons[i] = kCommand1[i].button;
  if (!ui::AddButtons(form, kCommand1Look, buttons, kCommand1Count, made)) return false;
  // made runs parallel to kCommand1. The uninstall button is found by its index and not by its
  // position, so the table can be reordered without the rule reaching another button.
  for (size_t i = 0; i < kCommand1Count; ++i)
    if (kCommand1[i].index == kUninstallIndex) record.uninstall = made[i];
  return true;
}

bool BuildPage(ui::Form& form) {
  // The record must exist before the controls do, since AddControls fills it and the command
  // handlers use page without testing it.
  page = std::make_unique<MaintenancePage>();
  page->form = &form;
  return AddControls(*page);
}

}  // namespace

HWND CreateMaintenancePage(HWND parent) {
  if (page) return nullptr;  // one page at a time: its record is the global one
  ui::FormSpec design;
  design.name = L"Form3";
  design.caption = L"插件管理";
  design.width = ui::kPageWidth, design.height = ui::kPageHeight;
  design.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  design.exStyle = WS_EX_CONTROLPARENT;
  design.parent = parent;
  design.handler = OnMessage;
  design.onCommand = OnCommand;
  design.onLoad = OnLoad;
  return ui::CreatePage(design, L"AAAAA_APPICON", BuildPage, true);
}

// index selects the row in this page's list while installEntry decides the uninstall button, so
// the caller must pass both for the same version. A negative index, meaning no selection, changes
// nothing.
void FollowInstallSelection(int index, const std::wstring& installEntry) {
  if (!page || index < 0) return;
  ui::ListBox(page->list1).Select(index);
  ApplyUninstallRule(installEntry);
}

void RefreshUninstallButton() {
  if (page) ApplyUninstallRuleToSelection();
}

void SetMaintenanceSelectionListener(MaintenanceSelectionListener listener) {
  if (page) page->selectionListener = listener;
}

void SetMaintenanceLoadListener(MaintenanceLoadListener listener) {
  if (page) page->loadListener = listener;
}

void SetMaintenanceHold(HoldPluginFolders hold) {
  if (page) page->hold = hold;
}

bool UninstallLetsClose(HWND closing) {
  if (!page || !UninstallRunning()) return true;
  page->closeWaiting = closing;
  return false;
}

void SetMaintenanceBusyCheck(InstallBusyCheck check) {
  if (page) page->installBusy = check;
}
