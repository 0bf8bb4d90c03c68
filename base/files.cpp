#include "base/files.h"

#include <windows.h>

#include <optional>

#include "base/handles.h"
#include "base/paths.h"

namespace base {

namespace {

// Wildcards would widen the search; a null would cut the path short.
constexpr wchar_t kRefused[] = {L'*', L'?', L'\0'};

std::optional<DWORD> FoundAttributes(const std::wstring& path) {
  if (path.empty() || path.find_first_of(kRefused, 0, 3) != std::wstring::npos) return std::nullopt;
  WIN32_FIND_DATAW data{};
  UniqueFind find(FindFirstFileW(LongPathForm(path).c_str(), &data));
  if (!find) return std::nullopt;
  return data.dwFileAttributes;
}

}  // namespace

bool PathExists(const std::wstring& path) { return FoundAttributes(path).has_value(); }

bool FolderExists(const std::wstring& path) {
  std::optional<DWORD> attributes = FoundAttributes(path);
  return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace base
