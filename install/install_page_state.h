#pragma once
// The install page's record, shared by the page, the download handlers and the install completion.
#include <windows.h>

#include <atomic>
#include <string>

#include "install/install_page.h"
#include "ui/download.h"

namespace ui {
struct Drawn;
struct Form;
}  // namespace ui

struct InstallPage {
  std::atomic<HWND> hwnd{nullptr};  // read by the download worker to reach the page's thread
  HWND list = nullptr;              // List1, 110
  HWND progress = nullptr;          // Progress1, 107
  ui::Drawn* status = nullptr;      // Label1, 104
  ui::Drawn* frame = nullptr;       // Frame1, 108
  ui::DownloadControl download;     // WinInet1, 106
  std::wstring downloadUrl;         // the package's address on the download server
  std::atomic<bool> downloading{false};
  int folderToggle = 0;
  std::string lastHeaders;  // written and read on the download worker only
  int shownProgress = -1;   // the bar's position as the worker last set it (worker only)
  InstallSelectionListener selectionListener = nullptr;
};

InstallPage& TheInstallPage();

// Creates the temporary package file and starts WinInet1; reports its only failure itself.
void StartPackageDownload();
// WinInet1's handlers. They run on the download worker.
void OnDownloadHeaders(void* file, const char* text, int length);
void OnDownloadBegin(void* file, uint32_t contentLength);
int OnFileDownload(void* file, const char* chunk, int length, uint64_t received, uint32_t contentLength);
void OnDownloadComplete(void* file, const char* data, size_t length);
