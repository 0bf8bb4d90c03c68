#include "install/package_download.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <functional>

#include "base/handles.h"
#include "base/paths.h"
#include "base/temp_folder.h"
#include "base/text.h"
#include "discovery/plugin_names.h"
#include "install/install_messages.h"
#include "install/install_package.h"
#include "settings.h"
#include "ui/download.h"
#include "ui/message_box.h"

namespace {
constexpr int kProgressMinimum = 1;  // the bar's range is 1 to 100

// Shared with the download worker: the flag is atomic; the rest is written and read on the worker
// only, while the flag is set (the page is set once, before any download).
struct DownloadState {
  std::atomic<bool> downloading{false};
  DownloadRecord download;
  int shownProgress = -1;  // the bar's position as the worker last set it
  DownloadPage page;
  uint64_t unannouncedLimit = kUnannouncedDownloadLimit;
  TempFileWriter write = ::WriteFile;
};
DownloadState state;

// Wine gives "\r\n" for a connection reset before the status line: no header block at all.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

void OnResponseStatus(void*, uint32_t statusCode, const char* statusLine) {
  state.download.statusCode = statusCode;
  state.download.statusLine = statusLine;
}

void OnDownloadHeaders(void*, const char* text, int length) { state.download.headers.assign(text, length); }

void OnDownloadError(void*, uint32_t error, const char* detail, int length) {
  state.download.error = error;
  state.download.encoding.assign(detail, length);
}

void OnDownloadBegin(void*, uint32_t contentLength) {
  state.download.announcedLength = contentLength;
  state.shownProgress = 0;
  state.page.run([] {
    state.page.showProgress(true);
    state.page.setProgress(0);
  });
}

// A non-zero answer stops the reading: a body without a length that goes on and on, or a chunk
// that the temporary file did not take whole.
int OnFileDownload(void* file, const char* chunk, int length, uint64_t received, uint32_t contentLength) {
  state.download.received = received;
  if (contentLength == 0 && received > state.unannouncedLimit) {
    state.download.overLimit = true;
    return 1;
  }
  DWORD written = 0;
  if (!state.write(static_cast<HANDLE>(file), chunk, static_cast<DWORD>(length), &written, nullptr)) {
    state.download.writeError = GetLastError();
    return 1;
  }
  if (written != static_cast<DWORD>(length)) {
    state.download.writeError = ERROR_HANDLE_DISK_FULL;  // a short write without an error: no room left
    return 1;
  }
  // Handed over without waiting, and only when the position changes: the next read starts at once.
  int position = contentLength != 0 ? ProgressPercent(received, contentLength) : kProgressMinimum;
  if (position == state.shownProgress) return 0;
  state.shownProgress = position;
  state.page.handProgress(position);
  return 0;
}

DownloadRecord FinishedDownload() {
  DownloadRecord download = state.download;
  if (Blank(download.headers)) download.headers.clear();
  return download;
}

// Memory that runs out inside the install has undone it on the way out (each install's writes
// put the earlier files back when they end unfinished): the user is told, as for any failure.
InstallOutcome InstallCaught(const std::wstring& entry, const std::wstring& package) {
  try {
    return InstallPackage(entry, package);
  } catch (const std::exception&) {
    return {InstallResult::kOutOfMemory, {}};
  }
}

// The install completion: install the package into the chosen version and say how it went.
void CompleteInstall(void* file) {
  base::UniqueFile(static_cast<HANDLE>(file)).reset();
  const DownloadPage& page = state.page;
  const DownloadRecord download = FinishedDownload();
  InstallOutcome outcome{JudgeDownload(download)};
  if (outcome.result == InstallResult::kDownloadCannotWrite) outcome.subject = TempPackagePath();
  if (outcome.result == InstallResult::kDownloadEncodingRefused) outcome.subject = base::FromAnsi(download.encoding);
  const bool extract = outcome.result == InstallResult::kInstalled;

  std::wstring entry;
  HWND owner = nullptr;  // where the finishing step's words go
  // The write pass begins on the page's thread, so a close either comes before it (and nothing is
  // written: the page is gone) or waits for its end.
  const bool pageThere = page.run([&] {
    if (extract) page.beginWrite();
    page.setStatus(L"开始安装。。。");
    entry = page.selectedEntry();
    owner = page.window();
  });
  const std::wstring package = TempPackagePath();
  // Whatever the outcome, what came is of no more use: a cut or refused package is never retried
  // from the disk, and one stopped as too large would only take up the space.
  if (!pageThere) {
    DeleteFileW(base::LongPathForm(package).c_str());
    state.downloading = false;
    return;
  }
  if (extract) outcome = InstallCaught(entry, package);
  const bool installed = outcome.result == InstallResult::kInstalled;
  DeleteFileW(base::LongPathForm(package).c_str());
  const std::wstring text = installed ? std::wstring(L"安装成功！") : InstallFailureText(outcome, download);

  // What an update left of the earlier version goes on a thread of its own while the user reads the
  // box, and on after it: nobody waits for it, and the record covers a close or a logoff meanwhile.
  if (installed) FinishInBackground(std::move(outcome.finish), owner, kMsgFinishingEnded);

  const bool ended = page.run([&] {
    // A close that waits for the write pass ends the program once it is over: nobody is left to
    // read a box.
    if (!page.closeWaiting()) {
      if (installed)
        ui::ShowMessage(page.window(), text);
      else
        ui::ShowMessage(page.window(), text, MB_OK, L"安装失败！");
    }
    page.showProgress(false);
    page.setStatus(L"");
    // In the same step as the box: once it is closed nothing is written any more, so the next
    // click, a close or a logoff is answered at once.
    page.endWrite();
    state.downloading = false;
    if (page.finished) page.finished();
  });
  if (!ended) state.downloading = false;
}

void OnDownloadComplete(void* file, const char*, size_t) {
  try {
    CompleteInstall(file);
  } catch (const std::exception&) {
    // Out of memory around the install: no box can be had, but the page gets back to idle and a
    // close that waited for the write pass goes on.
    try {
      state.page.run([] {
        state.page.endWrite();
        state.page.showProgress(false);
        state.page.setStatus(L"");
      });
    } catch (const std::exception&) {
    }
    state.downloading = false;
  }
}
}  // namespace

int ProgressPercent(uint64_t received, uint32_t contentLength) {
  if (contentLength == 0) return 0;
  // nearbyint rounds in the default mode, to nearest with ties to even.
  const double percent = std::nearbyint(static_cast<double>(received) / contentLength * 100.0);
  return percent >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(percent);
}

std::wstring DownloadUrl() {
  return std::wstring(L"http://") + settings::kDownloadHost + L"/khd/vorlin_yun_quillo_toolbar.rbz";
}

std::wstring TakeFinishingNoticeText() { return RecoveryNoticeText(TakeFinishingNotice()); }

std::wstring TempPackagePath() {
  const std::wstring folder = base::GetTempFolder();
  return folder.empty() ? folder : folder + kTempPackageName;
}

void PrepareDownloadControl(ui::DownloadControl& winInet1, const DownloadPage& page) {
  state.page = page;
  winInet1.httpVersion = L"HTTP/1.1";
  winInet1.readBufferSize = kPackageReadBytes;
  ui::SetDownloadHandler(winInet1, L"ResponseStatus", OnResponseStatus);
  ui::SetDownloadHandler(winInet1, L"Headers", OnDownloadHeaders);
  ui::SetDownloadHandler(winInet1, L"DownloadBegin", OnDownloadBegin);
  ui::SetDownloadHandler(winInet1, L"FileDownload", OnFileDownload);
  ui::SetDownloadHandler(winInet1, L"DownloadComplete", OnDownloadComplete);
  ui::SetDownloadHandler(winInet1, L"DownloadError", OnDownloadError);
}

void SetUnannouncedDownloadLimit(uint64_t bytes) { state.unannouncedLimit = bytes; }
void SetTempFileWriter(TempFileWriter write) { state.write = write ? write : ::WriteFile; }

bool DownloadInProgress() { return state.downloading; }

namespace {

// Why the temporary package file could not be created: administrator rights help only where
// access to the folder was refused, not where the name is taken.
InstallOutcome CreationRefusal(DWORD error, const std::wstring& path) {
  switch (error) {
    case ERROR_ACCESS_DENIED: {
      const DWORD taken = GetFileAttributesW(base::LongPathForm(path).c_str());
      const bool blocked =
          taken != INVALID_FILE_ATTRIBUTES && (taken & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
      return {blocked ? InstallResult::kTempFileBlocked : InstallResult::kTempFileDenied, path};
    }
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return {InstallResult::kTempFileInUse, path};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return {InstallResult::kTempFolderMissing, base::WithoutTrailingBackslash(base::FolderOfPath(path))};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {InstallResult::kDownloadNoSpace, {}};
  }
  return {InstallResult::kDownloadCannotWrite, path};
}

// The temporary package file made for the download, through the wide interface, after the checks
// that no download can mend; a refusal is told here and nothing is fetched.
base::UniqueFile CreatePackageFile(const std::wstring& path) {
  std::wstring entry;
  state.page.run([&] { entry = state.page.selectedEntry(); });
  InstallOutcome refused = PluginsFolderRefusal(entry);
  base::UniqueFile file;
  if (refused.result == InstallResult::kInstalled && path.empty()) refused = {InstallResult::kTempFolderMissing, {}};
  if (refused.result == InstallResult::kInstalled) {
    file.reset(CreateFileW(base::LongPathForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    // The extraction reads the file by a code-page path: whether it has one is known now.
    refused = file ? PackagePathRefusal(path) : CreationRefusal(GetLastError(), path);
    if (file && refused.result != InstallResult::kInstalled) {
      file.reset();
      DeleteFileW(base::LongPathForm(path).c_str());
    }
  }
  if (refused.result != InstallResult::kInstalled)
    ui::ShowMessage(state.page.window(), InstallFailureText(refused, {}));
  return file;
}

}  // namespace

void StartPackageDownload(ui::DownloadControl& winInet1) {
  base::UniqueFile file = CreatePackageFile(TempPackagePath());
  if (!file) return;
  // No worker runs now (the flag was clear), so what an earlier download brought can go.
  state.download = DownloadRecord{};
  state.downloading = true;
  state.page.setStatus(L"正在下载。。。");
  // The worker owns the file from here; the install completion closes it.
  ui::StartDownload(winInet1, DownloadUrl(), file.release(), 0, 0, L"", L"", L"");
}
