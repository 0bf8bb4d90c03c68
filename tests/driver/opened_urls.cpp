#include "driver/opened_urls.h"

#include "driver/files.h"
#include "driver/windows_query.h"
#include "base/text.h"

namespace driver {

const wchar_t kOpenedUrlsFile[] = L"C:\\vq-tools\\opened-urls.txt";

std::vector<std::wstring> OpenedUrls() {
  std::string text = ReadFileBytes(kOpenedUrlsFile).value_or(std::string());
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  std::vector<std::wstring> urls;
  // Only finished lines count: the recorder may be writing the last one right now.
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) urls.push_back(base::FromUtf8(line));
  }
  return urls;
}

std::optional<std::wstring> WaitForOpenedUrl(size_t alreadySeen, DWORD timeoutMs) {
  std::vector<std::wstring> urls;
  if (!WaitUntil([&] { return (urls = OpenedUrls()).size() > alreadySeen; }, timeoutMs, 20)) return std::nullopt;
  return urls[alreadySeen];
}

}  // namespace driver
