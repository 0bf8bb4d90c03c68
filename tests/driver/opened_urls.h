#pragma once
// What the stand-in browser of the test prefix was asked to open: the shell runs
// C:\vq-tools\url-recorder.exe for http URLs, which appends each URL to a file.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/process.h"

namespace driver {

extern const wchar_t kOpenedUrlsFile[];  // C:\vq-tools\opened-urls.txt

// Every URL recorded so far, oldest first; empty when none.
std::vector<std::wstring> OpenedUrls();
// Waits until more than alreadySeen URLs are recorded and returns the first new one.
std::optional<std::wstring> WaitForOpenedUrl(size_t alreadySeen, DWORD timeoutMs = kDefaultTimeoutMs);

}  // namespace driver
