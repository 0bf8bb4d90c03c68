// Starting the package download and following it on the page.
#include <windows.h>
#include <commctrl.h>

#include "install/install_page_state.h"
#include "install/package_download.h"
#include "ui/kit.h"

namespace {
constexpr int kProgressMinimum = 1;  // the bar's range is 1 to 100

void OnPageThread(const std::function<void()>& fn) {
  if (HWND hwnd = TheInstallPage().hwnd) ui::RunOnUiThread(hwnd, fn);
}
}  // namespace

void StartPackageDownload() {
  InstallPage& page = TheInstallPage();
  std::string path = TempPackagePath();
  ui::UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    ui::ShowMessage(page.hwnd, L"创建文件失败，请尝试以管理员身份运行本程序！");
    return;
  }
  // No worker runs now (the flag was clear), so the headers of an earlier download can go.
  page.lastHeaders.clear();
  page.downloading = true;
  ui::SetDrawnCaption(*page.status, L"正在下载。。。");
  // The worker owns the file from here; the install completion closes it.
  ui::StartDownload(page.download, page.downloadUrl, file.release(), 0, 0, L"", L"", L"");
}

void OnDownloadHeaders(void*, const char* text, int length) { TheInstallPage().lastHeaders.assign(text, length); }

void OnDownloadBegin(void*, uint32_t) {
  TheInstallPage().shownProgress = 0;
  OnPageThread([] {
    InstallPage& page = TheInstallPage();
    ShowWindow(page.progress, SW_SHOW);
    SendMessageW(page.progress, PBM_SETPOS, 0, 0);
  });
}

int OnFileDownload(void* file, const char* chunk, int length, uint64_t received, uint32_t contentLength) {
  DWORD written = 0;
  WriteFile(static_cast<HANDLE>(file), chunk, static_cast<DWORD>(length), &written, nullptr);
  // Each hand-over to the interface thread costs a round trip; the bar only needs one when its
  // position changes (about a hundred per download instead of one per 4 KB chunk).
  InstallPage& page = TheInstallPage();
  int position = contentLength != 0 ? ProgressPercent(received, contentLength) : kProgressMinimum;
  if (position == page.shownProgress) return 0;
  page.shownProgress = position;
  OnPageThread([&] { SendMessageW(page.progress, PBM_SETPOS, position, 0); });
  return 0;
}
