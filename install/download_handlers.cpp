// Starting the package download and following it on the page.
#include <windows.h>

#include <atomic>

#include "base/handles.h"
#include "install/install_page_view.h"
#include "install/package_download.h"
#include "ui/download.h"
#include "ui/message_box.h"

void OnDownloadComplete(void* file, const char* data, size_t length);  // install_completion.cpp

namespace {
constexpr int kProgressMinimum = 1;  // the bar's range is 1 to 100

// Shared with the download worker: the flag is atomic; the rest is written and read on the worker
// only, while the flag is set.
struct DownloadState {
  std::atomic<bool> downloading{false};
  DownloadRecord download;
  int shownProgress = -1;  // the bar's position as the worker last set it
};
DownloadState state;

// Wine gives "\r\n" for a connection reset before the status line: no header block at all.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

void OnResponseStatus(void*, uint32_t statusCode, const char* statusLine) {
  state.download.statusCode = statusCode;
  state.download.statusLine = statusLine;
}

void OnDownloadHeaders(void*, const char* text, int length) { state.download.headers.assign(text, length); }

void OnDownloadBegin(void*, uint32_t contentLength) {
  state.download.announcedLength = contentLength;
  state.shownProgress = 0;
  OnInstallPage([] {
    ShowInstallProgress(true);
    SetInstallProgress(0);
  });
}

int OnFileDownload(void* file, const char* chunk, int length, uint64_t received, uint32_t contentLength) {
  DWORD written = 0;
  WriteFile(static_cast<HANDLE>(file), chunk, static_cast<DWORD>(length), &written, nullptr);
  state.download.received = received;
  // Each hand-over to the interface thread costs a round trip; the bar only needs one when its
  // position changes (about a hundred per download instead of one per 4 KB chunk).
  int position = contentLength != 0 ? ProgressPercent(received, contentLength) : kProgressMinimum;
  if (position == state.shownProgress) return 0;
  state.shownProgress = position;
  OnInstallPage([position] { SetInstallProgress(position); });
  return 0;
}
}  // namespace

void PrepareDownloadControl(ui::DownloadControl& winInet1) {
  winInet1.httpVersion = L"HTTP/1.1";
  winInet1.readBufferSize = 4096;
  ui::SetDownloadHandler(winInet1, L"ResponseStatus", OnResponseStatus);
  ui::SetDownloadHandler(winInet1, L"Headers", OnDownloadHeaders);
  ui::SetDownloadHandler(winInet1, L"DownloadBegin", OnDownloadBegin);
  ui::SetDownloadHandler(winInet1, L"FileDownload", OnFileDownload);
  ui::SetDownloadHandler(winInet1, L"DownloadComplete", OnDownloadComplete);
}

bool DownloadInProgress() { return state.downloading; }

DownloadRecord FinishedDownload() {
  DownloadRecord download = state.download;
  if (Blank(download.headers)) download.headers.clear();
  return download;
}

void StartPackageDownload(ui::DownloadControl& winInet1) {
  std::string path = TempPackagePath();
  base::UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    ui::ShowMessage(InstallPageWindow(), L"创建文件失败，请尝试以管理员身份运行本程序！");
    return;
  }
  // No worker runs now (the flag was clear), so what an earlier download brought can go.
  state.download = DownloadRecord{};
  state.downloading = true;
  SetInstallStatus(L"正在下载。。。");
  // The worker owns the file from here; the install completion closes it.
  ui::StartDownload(winInet1, DownloadUrl(), file.release(), 0, 0, L"", L"", L"");
}

void EndPackageDownload() { state.downloading = false; }
