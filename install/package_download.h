#pragma once
// What the install page needs for fetching the plug-in package: its address, the temporary file
// it goes into, and the progress shown while it comes.
#include <cstdint>
#include <string>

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
