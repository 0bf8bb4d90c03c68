#include "install/install_page.h"

#include <commctrl.h>
#include <shellapi.h>

#include "discovery/discovery.h"
#include "install/install_page_state.h"
#include "install/package_download.h"
#include "ui/kit.h"

namespace {
enum : int {
  kIconGroup1 = 102,
  kLabel2 = 103,
  kLabel1 = 104,
  kCommand2 = 105,
  kWinInet1 = 106,
  kProgress1 = 107,
  kFrame1 = 108,
  kCommand1 = 109,
  kList1 = 110,
  kLabel3 = 111,
};
constexpr wchar_t kFont[] = L"Microsoft YaHei,9,0";
constexpr wchar_t kBoldFont[] = L"Microsoft YaHei,9,1";

InstallPage page;

int Tell(const std::wstring& text, UINT flags = MB_OK) { return ui::ShowMessage(page.hwnd, text, flags); }

bool HasSelectableEntry() {
  if (SendMessageW(page.list, LB_GETCOUNT, 0, 0) <= 0) {
    Tell(L"未检测到已安装的草图大师，请先安装草图大师！");
    return false;
  }
  if (SendMessageW(page.list, LB_GETCURSEL, 0, 0) == LB_ERR) {
    Tell(L"请选择要操作的草图版本！");
    return false;
  }
  return true;
}

void OnInstallClicked() {
  if (page.downloading) {
    Tell(L"正在下载文件，请等待操作完成！");
    return;
  }
  if (!HasSelectableEntry()) return;
  std::wstring entry = ui::SelectedListText(page.list);
  if (IsSketchUpRunning()) {
    Tell(L"检测到草图大师正在运行，请先退出草图大师后再点此按钮！");
    return;
  }
  if (IsPluginInstalled(entry, 0) &&
      Tell(L"检测到当前版本已安装VorlinQuillo安装器，需要覆盖安装吗？", MB_OKCANCEL) != IDOK)
    return;
  StartPackageDownload();
}

void OnLaunchClicked() {
  if (!HasSelectableEntry()) return;
  std::wstring exe = GetSketchUpInstallDir(ui::SelectedListText(page.list), true);
  if (exe.empty() || !PathExists(exe)) {
    Tell(L"未检测到草图大师程序，请手动运行！");
    return;
  }
  ShellExecuteW(nullptr, L"open", exe.c_str(), nullptr, nullptr, SW_SHOW);
}

bool PageHandler(ui::Form&, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_NOTIFY: {
      const auto* nm = reinterpret_cast<const NMHDR*>(lp);
      if (nm->idFrom != kIconGroup1 || nm->code != 0) return false;
      SwitchVersionListing(page.list, page.folderToggle);
      result = 0;
      return true;
    }
    case WM_COMMAND:
      if (wp == kCommand1) {
        OnInstallClicked();
      } else if (wp == kCommand2) {
        OnLaunchClicked();
      } else if (LOWORD(wp) == kList1 && HIWORD(wp) == LBN_SELCHANGE) {
        if (page.selectionListener) page.selectionListener();
      } else {
        return false;
      }
      return true;
    case WM_DESTROY:
      page.hwnd = nullptr;
      page.list = page.progress = nullptr;
      page.status = page.frame = nullptr;
      return false;
  }
  return false;
}

void OnPageLoad(ui::Form&) { ListVersionsFromRegistry(page.list, *page.frame); }

HWND AddIconButton(ui::Form& form, int id, int x, int y, const wchar_t* icon, const wchar_t* tooltip) {
  HWND button = ui::AddControl(form, {L"BUTTON", id, L"", x, y, 50, 50,
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_ICON | BS_CENTER | BS_VCENTER});
  ui::SetButtonIcon(button, icon);
  ui::SetControlFont(button, kBoldFont);
  ui::SetTooltip(button, tooltip);
  return button;
}

}  // namespace

InstallPage& TheInstallPage() { return page; }
HWND InstallPageList() { return page.list; }
void SetInstallSelectionListener(InstallSelectionListener listener) { page.selectionListener = listener; }

HWND CreateInstallPage(HWND parent) {
  ui::FormSpec design;
  design.name = L"Form2";
  design.caption = L"插件管理";
  design.width = 416;
  design.height = 239;
  design.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  design.exStyle = WS_EX_CONTROLPARENT | WS_EX_TOOLWINDOW;
  design.parent = parent;
  design.handler = PageHandler;
  design.onLoad = OnPageLoad;
  ui::Form* form = ui::CreateForm(design);
  if (!form) return nullptr;
  page.hwnd = form->hwnd;
  ui::SetFormIcons(*form, L"AAAAA_APPICON");

  HWND switcher = ui::AddControl(*form, {ui::kIconGroupClass, kIconGroup1, L"", 378, 2, 36, 36,
                                         WS_CHILD | WS_VISIBLE | WS_TABSTOP});
  ui::AddIconGroupItem(switcher, L"", L"切换识别已安装草图的方式", L"ICON_HELP");
  ui::SetControlFont(switcher, kFont);
  ui::AddLabel(*form, kLabel2, 263, 81, 100, 20, L"安装/更新插件", kFont, ui::kAlignCenter | ui::kAlignMiddle);
  page.status = ui::AddLabel(*form, kLabel1, 295, 210, 100, 20, L"", kFont, ui::kAlignTopLeft | ui::kWrap);
  AddIconButton(*form, kCommand2, 288, 124, L"ICON_SKETCHUP", L"启动对应版本的草图大师");

  page.downloadUrl = DownloadUrl();
  page.download = ui::DownloadControl{};
  page.download.httpVersion = L"HTTP/1.1";
  page.download.readBufferSize = 4096;
  ui::SetDownloadHandler(page.download, L"Headers", OnDownloadHeaders);
  ui::SetDownloadHandler(page.download, L"DownloadBegin", OnDownloadBegin);
  ui::SetDownloadHandler(page.download, L"FileDownload", OnFileDownload);
  ui::SetDownloadHandler(page.download, L"DownloadComplete", OnDownloadComplete);

  page.progress = ui::AddControl(*form, {L"PROGRESSBAR", kProgress1, L"", 11, 210, 269, 20, WS_CHILD});
  SendMessageW(page.progress, PBM_SETRANGE32, 1, 100);
  SendMessageW(page.progress, PBM_SETPOS, 30, 0);
  page.frame = ui::AddFrame(*form, kFrame1, 11, 15, 200, 184, L"选择草图版本", kFont);
  AddIconButton(*form, kCommand1, 288, 26, L"AAAAA_APPICON", L"下载最新版插件并安装");
  page.list = ui::AddControl(*form, {L"LISTBOX", kList1, L"", 15, 36, 193, 160,
                                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_SORT | LBS_NOTIFY |
                                         LBS_NOINTEGRALHEIGHT,
                                     WS_EX_CLIENTEDGE});
  SendMessageW(page.list, LB_SETITEMHEIGHT, 0, ui::ScaleY(18));
  ui::SetControlFont(page.list, kFont);
  ui::SetTooltip(page.list, L"当前已安装的SU版本列表");
  ui::AddLabel(*form, kLabel3, 263, 179, 100, 20, L"启动草图大师", kFont, ui::kAlignCenter | ui::kAlignMiddle);

  SetFocus(switcher);
  form->lastFocus = switcher;
  ui::PostDeferredLoad(*form);
  ui::ShowModeless(*form, SW_SHOWNORMAL);
  return form->hwnd;
}
