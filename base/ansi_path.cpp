#include "base/ansi_path.h"

#include "base/paths.h"
#include "base/text.h"

namespace base {

namespace {

// The code-page interface widens a path into a buffer of MAX_PATH characters.
std::optional<std::string> Fitting(const std::wstring& path) {
  if (path.empty() || path.size() >= MAX_PATH) return std::nullopt;
  return ToAnsi(path);
}

}  // namespace

ShortPathQuery shortPathQuery = ::GetShortPathNameW;

std::wstring ShortPathOf(const std::wstring& path) {
  const std::wstring asked = LongPathForm(path);
  std::wstring shortened(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = shortPathQuery(asked.c_str(), shortened.data(), static_cast<DWORD>(shortened.size()));
    if (length == 0) return {};
    if (length < shortened.size()) {
      shortened.resize(length);
      // Without the long form's prefix, which the code-page interface does not take.
      if (shortened.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + shortened.substr(8);
      if (shortened.rfind(L"\\\\?\\", 0) == 0) shortened.erase(0, 4);
      return shortened;
    }
    shortened.assign(length, L'\0');  // the answer was the size it needs
  }
  return {};
}

std::optional<std::string> AnsiPathToRead(const std::wstring& path) {
  if (std::optional<std::string> plain = Fitting(path)) return plain;
  return Fitting(ShortPathOf(path));
}

}  // namespace base
