/*
 * Reads back the lines recorded for opened URLs and folders, and waits for new ones. RecordedLines
 * parses the whole file again on each call, and a caller's place in it is just the number of lines
 * already seen. WaitForRecordersToEnd watches the process list instead, so that a caller can let
 * the recorder finish before reading.
 */
#include "driver/opened_urls.h"

#include <tlhelp32.h>

#include "driver/files.h"
#include "driver/windows_query.h"
#include "base/handles.h"
#include "base/text.h"

namespace driver {

const wchar_t kOpenedUrlsFile[] = L"C:\\vq-tools\\opened-urls.txt";
const wchar_t kOpenedFoldersFile[] = L"C:\\vq-tools\\opened-folders.txt";

namespace {

std::vector<std::wstring> RecordedLines(const wchar_t* file) {
  std::string text = ReadFileBytes(file).value_or(std::string());
  // Without this the first line would start with a byte order mark and match no expected URL.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::vector<std::wstring> lines;
  // Only finished lines count: the recorder may be writing the last one right now.
  size_t start = 0;
  // "a\r\nb" yields only "a"; "b" appears once its newline is there.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are dropped, so they don't count towards alreadySeen either.
    if (!line.empty()) lines.push_back(base::FromUtf8(line));
  }
  return lines;
}

std::optional<std::wstring> WaitForRecordedLine(const wchar_t* file, size_t alreadySeen, DWORD timeoutMs) {
  std::vector<std::wstring> lines;
  // The condition keeps the lines it read, so the index below is in range: with alreadySeen 2 it
  // takes the third line.
  if (!WaitUntil([&] { return (lines = RecordedLines(file)).size() > alreadySeen; }, timeoutMs, 20)) return std::nullopt;
  return lines[alreadySeen];
}

bool RecorderRuns() {
  base::UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  // Without a process list nothing shows that the recorder ended, so the wait goes on.
  if (!snapshot) return true;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    if (lstrcmpiW(entry.szExeFile, L"url-recorder.exe") == 0) return true;
  return false;
}

}  // namespace

bool WaitForRecordersToEnd(DWORD timeoutMs) { return WaitUntil([] { return !RecorderRuns(); }, timeoutMs, 20); }

std::vector<std::wstring> OpenedUrls() { return RecordedLines(kOpenedUrlsFile); }

std::optional<std::wstring> WaitForOpenedUrl(size_t alreadySeen, DWORD timeoutMs) {
  return WaitForRecordedLine(kOpenedUrlsFile, alreadySeen, timeoutMs);
}

std::vector<std::wstring> OpenedFolders() { return RecordedLines(kOpenedFoldersFile); }

std::optional<std::wstring> WaitForOpenedFolder(size_t alreadySeen, DWORD timeoutMs) {
  return WaitForRecordedLine(kOpenedFoldersFile, alreadySeen, timeoutMs);
}

}  // namespace driver
