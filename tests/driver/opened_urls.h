#pragma once
// What the stand-in browser and file manager of the test prefix were asked to open: the shell
// runs C:\vq-tools\url-recorder.exe for http URLs and for exploring a folder, and it appends each
// URL or folder to a file.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/process.h"

namespace driver {

extern const wchar_t kOpenedUrlsFile[];     // C:\vq-tools\opened-urls.txt
extern const wchar_t kOpenedFoldersFile[];  // C:\vq-tools\opened-folders.txt

// Every URL recorded so far, oldest first; empty when none.
std::vector<std::wstring> OpenedUrls();
// Waits until more than alreadySeen URLs are recorded and returns the first new one.
std::optional<std::wstring> WaitForOpenedUrl(size_t alreadySeen, DWORD timeoutMs = kDefaultTimeoutMs);

// The same for the folders the shell was asked to explore.
std::vector<std::wstring> OpenedFolders();
std::optional<std::wstring> WaitForOpenedFolder(size_t alreadySeen, DWORD timeoutMs = kDefaultTimeoutMs);

// Waits until no recorder runs in the prefix: once the program has handled a click, whatever it
// asked the shell to open by then is in the files. False when one still ran after timeoutMs.
bool WaitForRecordersToEnd(DWORD timeoutMs = kDefaultTimeoutMs);

}  // namespace driver
