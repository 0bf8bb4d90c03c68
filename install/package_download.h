#pragma once
// Fetching the plug-in package: its address, the temporary file it goes into, the download's
// state shared with its worker, and WinInet1's handlers.
#include <cstdint>
#include <string>

namespace ui {
struct DownloadControl;
}

// received ÷ contentLength × 100 in double precision, rounded to the nearest integer with a half
// going to the even neighbour (12.5 gives 12, 13.5 gives 14). 0 when contentLength is 0 (no
// Content-Length): the progress bar's range starts at 1, so it shows its minimum. Values above 100
// are kept (the bar holds them at its end); the result is at most INT_MAX.
int ProgressPercent(uint64_t received, uint32_t contentLength);

// "http://" + the download server + "/khd/vorlin_yun_quillo_toolbar.rbz".
std::wstring DownloadUrl();

// The temporary package file: the system temporary folder + "vorlin_yun_quillo_toolbar.tmp", in
// the system code page.
std::string TempPackagePath();

// Sets WinInet1's settings and its handlers: Headers, DownloadBegin, FileDownload, DownloadComplete.
void PrepareDownloadControl(ui::DownloadControl& winInet1);

// The download-in-progress flag: set from the start of a download to the end of its install.
bool DownloadInProgress();

// What a download brought, as the install completion judges it.
struct DownloadRecord {
  uint32_t statusCode = 0;       // 0: no response with a status line came
  std::string statusLine;        // such as "HTTP/1.1 404 Not Found"; "" without a status
  std::string headers;           // the header block (code page); "" when none came, it was blank or too large
  uint32_t announcedLength = 0;  // Content-Length; 0 when there was none
  uint64_t received = 0;         // the bytes that FileDownload brought
};
// On the download worker, once DownloadComplete has come.
DownloadRecord FinishedDownload();

// Creates the temporary package file and starts WinInet1; reports its only failure itself.
void StartPackageDownload(ui::DownloadControl& winInet1);
// The end of the install completion, on the page's thread: the flag goes clear.
void EndPackageDownload();
