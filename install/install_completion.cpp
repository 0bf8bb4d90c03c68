// The end of a download: extract the package into the chosen version's Plugins folder and say how it went.
#include <windows.h>
#include <commctrl.h>

#include "discovery/discovery.h"
#include "install/install_page_state.h"
#include "install/package_download.h"
#include "install/package_extract.h"
#include "install/plugins_folder.h"
#include "ui/kit.h"

namespace {
bool OnPageThread(const std::function<void()>& fn) {
  HWND hwnd = TheInstallPage().hwnd;
  return hwnd && ui::RunOnUiThread(hwnd, fn);
}

void ShowOutcome(const std::wstring& text, const std::wstring& caption) {
  OnPageThread([&] { ui::ShowMessage(TheInstallPage().hwnd, text, MB_OK, caption); });
}

// Extracts into the selected version; on failure fills failureText (empty: show the response headers).
bool Install(const std::wstring& entry, std::wstring& failureText) {
  if (entry.empty()) {
    failureText = L"未选择草图版本，请选择要安装的草图版本后重试。";
    return false;
  }
  std::wstring folder = GetPluginFolder(entry, 0);
  if (!EnsurePluginsFolder(folder, &failureText)) return false;
  std::optional<std::string> target = ui::ToAnsi(folder);
  if (!target) {
    failureText = L"插件目录路径包含系统无法处理的字符：" + folder;
    return false;
  }
  return ExtractZipPackage(TempPackagePath(), *target, nullptr);
}
}  // namespace

void OnDownloadComplete(void* file, const char*, size_t) {
  ui::UniqueFile(static_cast<HANDLE>(file)).reset();
  InstallPage& page = TheInstallPage();
  OnPageThread([&] { ui::SetDrawnCaption(*page.status, L"开始安装。。。"); });

  std::wstring entry;
  OnPageThread([&] { entry = ui::SelectedListText(page.list); });
  std::wstring failureText;
  if (Install(entry, failureText)) {
    DeleteFileA(TempPackagePath().c_str());
    ShowOutcome(L"安装成功！", ui::App().title);
  } else {
    if (failureText.empty()) failureText = ui::FromAnsi(page.lastHeaders);
    if (failureText.empty()) failureText = L"无法连接下载服务器，请检查网络连接后重试。";
    ShowOutcome(failureText, L"安装失败！");
  }

  page.downloading = false;
  OnPageThread([&] {
    ShowWindow(page.progress, SW_HIDE);
    ui::SetDrawnCaption(*page.status, L"");
  });
}
