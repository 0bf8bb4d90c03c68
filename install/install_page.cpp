#include "install/install_page.h"

#include <shellapi.h>

#include <atomic>
#include <memory>
#include <utility>

#include "base/files.h"
#include "discovery/install_dir.h"
#include "discovery/plugin_folders.h"
#include "discovery/sketchup_running.h"
#include "discovery/version_list_box.h"
#include "install/install_page_ids.h"
#include "install/package_download.h"
#include "ui/button_row.h"
#include "ui/control.h"
#include "ui/download.h"
#include "ui/drawn.h"
#include "ui/form.h"
#include "ui/handed_position.h"
#include "ui/icon_group.h"
#include "ui/list_box.h"
#include "ui/message_box.h"
#include "ui/page.h"
#include "ui/progress_bar.h"
#include "ui/ui_thread.h"

namespace {
using namespace form2;

struct InstallPage {
  ui::Form* form = nullptr;
  HWND list = nullptr;               // List1
  ui::ProgressBar progress;          // Progress1
  ui::Drawn* status = nullptr;       // Label1
  ui::Drawn* frame = nullptr;        // Frame1
  ui::DownloadControl winInet1;      // WinInet1
  DataRoot folderToggle = DataRoot::kPerUser;
  InstallSelectionListener selectionListener = nullptr;
  InstallFinishedListener finishedListener = nullptr;
  bool writing = false;        // an install's write pass runs
  // Set by InstallLetsClose and taken by EndWrite; null while no close waits.
  HWND closeWaiting = nullptr;  // the window whose close waits for that write pass
};

// Made by CreateInstallPage, freed when the page's window is destroyed.
std::unique_ptr<InstallPage> page;
// The download worker reaches the page's thread through its window.
std::atomic<HWND> pageWindow{nullptr};

// What the download and the install completion change on the page; all but OnPage run on the
// page's thread.
bool OnPage(const std::function<void()>& fn) {
  // Read once, so the test and the call use the same handle even if the page goes in between. The
  // lambda holds fn by reference and relies on RunOnUiThread not returning before it has run.
  HWND hwnd = pageWindow;
  // The page may go between the look and the call: fn runs only while it is there.
  return hwnd && ui::RunOnUiThread(hwnd, [&] {
           if (page) fn();
         });
}

HWND PageWindow() { return page ? page->form->hwnd : nullptr; }
void SetStatus(const std::wstring& text) {
  if (page) ui::SetDrawnCaption(*page->status, text);
}
void ShowProgress(bool shown) {
  if (page) page->progress.Show(shown);
}
void SetProgress(int position) {
  if (page) page->progress.SetPos(position);
}

// The worker's positions for Progress1; the page takes the latest at kMsgPositionHanded.
ui::HandedPosition handedProgress;
void HandProgress(int position) {
  if (HWND hwnd = pageWindow) handedProgress.Hand(hwnd, position);
}
std::wstring SelectedEntry() { return page ? ui::ListBox(page->list).SelectedText() : std::wstring(); }

void BeginWrite() {
  if (page) page->writing = true;
}

bool CloseWaiting() { return page && page->closeWaiting; }

// Clears writing before the close is posted, so InstallLetsClose lets the repeated WM_CLOSE
// through. The exchange makes a second call harmless: it posts nothing and returns false.
bool EndWrite() {
  if (!page) return false;
  page->writing = false;
  HWND closing = std::exchange(page->closeWaiting, nullptr);
  // Posted: the close comes after the install's last update of the page.
  if (closing) PostMessageW(closing, WM_CLOSE, 0, 0);
  return closing != nullptr;
}

// CompleteInstall calls this after clearing the write pass and the download flag, so a listener
// already sees InstallRunning as false.
void InstallFinished() {
  if (page && page->finishedListener) page->finishedListener();
}

constexpr DownloadPage kDownloadPage{OnPage,        PageWindow,   SetStatus,    ShowProgress,
                                     SetProgress,   HandProgress, SelectedEntry, BeginWrite,
                                     CloseWaiting,  EndWrite,     InstallFinished};

// Uses page without a test, so it is only for handlers of the page's own controls, which run while
// the record exists.
int Tell(const std::wstring& text, UINT flags = MB_OK) { return ui::ShowMessage(page->form->hwnd, text, flags); }

void OnInstallClicked() {
  // This must come first: StartPackageDownload resets the record that a running worker writes to
  // and relies on the flag being clear.
  if (DownloadInProgress()) {
    Tell(L"正在下载文件，请等待操作完成！");
    return;
  }
  if (!CheckVersionChosen(page->list, page->form->hwnd)) return;
  // Serves the checks below only. The completion reads the selection again through SelectedEntry,
  // so a version picked during the download is the one installed into.
  std::wstring entry = ui::ListBox(page->list).SelectedText();
  if (IsSketchUpRunning()) {
    Tell(L"检测到草图大师正在运行，请先退出草图大师后再点此按钮！");
    return;
  }
  if (IsPluginInstalled(entry, PluginFolder::kAutomatic) &&
      Tell(L"检测到当前版本已安装VorlinQuillo安装器，需要覆盖安装吗？", MB_OKCANCEL) != IDOK)
    return;
  StartPackageDownload(page->winInet1);
}

void OnLaunchClicked() {
  if (!CheckVersionChosen(page->list, page->form->hwnd)) return;
  std::wstring exe = GetSketchUpInstallDir(ui::ListBox(page->list).SelectedText(), true);
  if (exe.empty() || !base::PathExists(exe)) {
    Tell(L"未检测到草图大师程序，请手动运行！");
    return;
  }
  ShellExecuteW(nullptr, L"open", exe.c_str(), nullptr, nullptr, SW_SHOW);
}

// SelectInstallVersion does not lead here, so a listener may use it to keep two lists in step
// without a loop.
void OnListSelectionChanged() {
  ui::ListBox list(page->list);
  if (page->selectionListener) page->selectionListener(list.Selected(), list.SelectedText());
}

// Returns true for a command handled here. The low word of wParam is the id and the high word the
// code, so Command1 matches 109 alone; the same id with code 6 would be 393325 and falls through.
bool OnCommand(ui::Form&, const ui::Command& command) {
  // The design compares the buttons' wParam whole: a click, BN_CLICKED (0), and nothing else.
  if (command.wParam == kCommand1) {
    OnInstallClicked();
    return true;
  }
  if (command.wParam == kCommand2) {
    OnLaunchClicked();
    return true;
  }
  switch (command.id) {
    case kList1:
      if (command.code != LBN_SELCHANGE) return false;
      OnListSelectionChanged();
      return true;
  }
  return false;
}

bool OnNotify(ui::Form&, const NMHDR& notify, LRESULT& result) {
  switch (notify.idFrom) {
    case kIconGroup1:
      if (notify.code != 0) return false;  // the group's only item
      SwitchVersionListing(page->list, page->folderToggle);
      result = 0;
      return true;
  }
  return false;
}

bool OnMessage(ui::Form&, UINT msg, WPARAM, LPARAM, LRESULT& result) {
  if (msg == ui::kMsgPositionHanded) {
    if (const auto position = handedProgress.Take()) SetProgress(*position);
    result = 0;
    return true;
  }
  if (msg == kMsgFinishingEnded) {
    if (const std::wstring text = TakeFinishingNoticeText(); !text.empty()) Tell(text);
    result = 0;
    return true;
  }
  if (msg == WM_NCDESTROY) {
    pageWindow = nullptr;
    page.reset();
  }
  return false;
}

// Needs the list and the frame, so it must run after AddControls has made them.
void OnLoad(ui::Form&) { ListVersionsFromRegistry(page->list, *page->frame); }

// The icon buttons show only their icon (BS_ICON keeps their text off the screen); their text, the
// tooltip's, is what a screen reader names them by.
constexpr ui::ButtonLook kIconButton{50, 50, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_ICON | BS_CENTER | BS_VCENTER,
                                     ui::kPageBoldFont};
constexpr wchar_t kLaunchName[] = L"启动对应版本的草图大师";
constexpr wchar_t kInstallName[] = L"下载最新版插件并安装";
constexpr ui::ButtonDesign kLaunchButton[] = {{kCommand2, kLaunchName, 288, 124, kLaunchName, 0, L"ICON_SKETCHUP"}};
constexpr ui::ButtonDesign kInstallButton[] = {{kCommand1, kInstallName, 288, 26, kInstallName, 0, L"AAAAA_APPICON"}};

HWND AddSwitch(ui::Form& form) {
  ui::ControlSpec control;
  control.keyword = ui::kIconGroupClass;
  control.id = kIconGroup1;
  control.x = 378, control.y = 2, control.width = 36, control.height = 36;
  control.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  HWND group = ui::AddControl(form, control);
  ui::AddIconGroupItem(group, L"切换识别已安装草图的方式", L"ICON_HELP");
  ui::SetControlFont(group, ui::kPageFont);
  return group;
}

bool AddControls(InstallPage& record) {
  ui::Form& form = *record.form;
  HWND switcher = AddSwitch(form);
  ui::AddLabel(form, kLabel2, 263, 81, 100, 20, L"安装/更新插件", ui::kPageFont, ui::kAlignCenter | ui::kAlignMiddle);
  record.status = ui::AddLabel(form, kLabel1, 295, 210, 100, 20, L"", ui::kPageFont, ui::kAlignTopLeft | ui::kWrap);
  if (!switcher || !ui::AddButtons(form, kIconButton, kLaunchButton)) return false;
  PrepareDownloadControl(record.winInet1, kDownloadPage);

  ui::ControlSpec progress;
  progress.keyword = L"PROGRESSBAR";
  progress.id = kProgress1;
  progress.x = 11, progress.y = 210, progress.width = 269, progress.height = 20;
  progress.style = WS_CHILD;
  record.progress = ui::ProgressBar(ui::AddControl(form, progress));
  if (!record.progress.hwnd()) return false;
  record.progress.SetRange(1, 100);
  record.progress.SetPos(30);

  record.frame = ui::AddFrame(form, kFrame1, 11, 15, 200, 184, L"选择草图版本", ui::kPageFont);
  if (!ui::AddButtons(form, kIconButton, kInstallButton)) return false;
  record.list = AddVersionList(form, {kList1, 15, 36, 193, 160, kFrame1});
  if (!record.list) return false;
  ui::AddLabel(form, kLabel3, 263, 179, 100, 20, L"启动草图大师", ui::kPageFont, ui::kAlignCenter | ui::kAlignMiddle);

  return true;
}

// The record is stored before the controls are added, and a failure does not free it here:
// OnMessage does that when the window goes.
bool BuildPage(ui::Form& form) {
  page = std::make_unique<InstallPage>();
  page->form = &form;
  pageWindow = form.hwnd;
  return AddControls(*page);
}

}  // namespace

HWND CreateInstallPage(HWND parent) {
  if (page) return nullptr;  // one page at a time: its record is the global one
  ui::FormSpec design;
  design.name = L"Form2";
  design.caption = L"插件管理";
  design.width = ui::kPageWidth;
  design.height = ui::kPageHeight;
  design.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  design.exStyle = WS_EX_CONTROLPARENT | WS_EX_TOOLWINDOW;
  design.parent = parent;
  design.handler = OnMessage;
  design.onCommand = OnCommand;
  design.onNotify = OnNotify;
  design.onLoad = OnLoad;
  return ui::CreatePage(design, L"AAAAA_APPICON", BuildPage, true);
}

void SelectInstallVersion(int index) {
  if (page) ui::ListBox(page->list).Select(index);
}

// Call this after CreateInstallPage: without a page the listener is dropped, and a new page starts
// with none. Null turns the notice off.
void SetInstallSelectionListener(InstallSelectionListener listener) {
  if (page) page->selectionListener = listener;
}

void SetInstallFinishedListener(InstallFinishedListener listener) {
  if (page) page->finishedListener = listener;
}

// Asks the download's own flag, not the record, so it can still be true after the page has gone
// while the worker finishes.
bool InstallRunning() { return DownloadInProgress(); }

// In CompleteInstall this lasts beyond the extraction, through the result box and the deletion of
// the earlier copy.
bool InstallWriting() { return page && page->writing; }

// On false the caller must leave the window open. A later request replaces the window noted
// before, so one WM_CLOSE is posted, to the last one that asked.
bool InstallLetsClose(HWND closing) {
  if (!page || !page->writing) return true;
  page->closeWaiting = closing;
  return false;
}
