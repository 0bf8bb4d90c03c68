#pragma once
// Fetching the plug-in package and installing it when it has come: its address, the temporary file
// it goes into, the download's state shared with its worker, WinInet1's handlers and the install
// completion.
#include <windows.h>

#include <cstdint>
#include <functional>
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
// UTF-16 as the wide interface gives the folder; "" when the system names no temporary folder.
std::wstring TempPackagePath();

// What the download and the install completion change on the page that started them. run is
// called on the worker: it runs fn on the page's thread and waits (at once on that thread), and is
// false when the page is gone, fn then not run. The others are called only inside such an fn.
struct DownloadPage {
  bool (*run)(const std::function<void()>& fn) = nullptr;
  HWND (*window)() = nullptr;  // owner of the message boxes
  void (*setStatus)(const std::wstring& text) = nullptr;  // Label1
  void (*showProgress)(bool shown) = nullptr;             // Progress1
  void (*setProgress)(int position) = nullptr;
  // Called on the worker, outside run: hands Progress1 its next position and returns at once, so
  // the download never waits for the page's thread; the bar takes the latest position it was handed.
  void (*handProgress)(int position) = nullptr;
  std::wstring (*selectedEntry)() = nullptr;  // "" when nothing is selected
  // The write pass of an install, from taking the entry to the end of its last step on the disk: a
  // close of the program waits for it. closeWaiting says whether one does now; endWrite is true
  // when a close waited, which is then asked again.
  void (*beginWrite)() = nullptr;
  bool (*closeWaiting)() = nullptr;
  bool (*endWrite)() = nullptr;
  void (*finished)() = nullptr;  // the install's final box has closed and the page is idle again
};

// How much WinInet1 reads at a time for the package: far fewer calls than 4 KB reads (5,121 for
// the 20 MB package), and still a small buffer (bench/download.sh has the figures).
constexpr DWORD kPackageReadBytes = 64 * 1024;

// Sets WinInet1's settings and its handlers (ResponseStatus, Headers, DownloadBegin, FileDownload,
// DownloadError, DownloadComplete), which report to page.
void PrepareDownloadControl(ui::DownloadControl& winInet1, const DownloadPage& page);

// The most a download without Content-Length may bring before it is stopped as too large: 512 MiB
// unless a test lowers it to reach it quickly.
constexpr uint64_t kUnannouncedDownloadLimit = uint64_t{512} << 20;
void SetUnannouncedDownloadLimit(uint64_t bytes);
// How each chunk goes into the temporary package file: WriteFile, unless a test stands in a disk
// that fills (nullptr puts WriteFile back).
using TempFileWriter = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
void SetTempFileWriter(TempFileWriter write);

// The download-in-progress flag: set from the start of a download to the end of its install.
bool DownloadInProgress();

// Posted to the page when an update's background finishing step has something to tell (bare: the
// words are taken with TakeFinishingNoticeText).
constexpr UINT kMsgFinishingEnded = WM_APP + 0x123;
// What that step should tell the user, once; "" when nothing.
std::wstring TakeFinishingNoticeText();

// Creates the temporary package file and starts WinInet1; refuses, telling the user why, when the
// file cannot be made or an install into the chosen Plugins folder could not follow.
void StartPackageDownload(ui::DownloadControl& winInet1);
