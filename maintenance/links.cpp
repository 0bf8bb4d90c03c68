#include "maintenance/links.h"

#include <windows.h>

#include <cwctype>

#include "base/handles.h"

namespace {

// The path the system reaches when it opens path, "" when it cannot be opened. Opening asks for
// no access, so a file held by another program is still looked at.
std::wstring ReachedPath(const std::wstring& path) {
  base::UniqueFile opened(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!opened) return {};
  wchar_t reached[2048] = {};
  const DWORD length = GetFinalPathNameByHandleW(opened.get(), reached, 2048, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= 2048) return {};
  return std::wstring(reached, length);
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Compared with the folder's own reached path, so that short names or a link above the Plugins
// folder (the user's own arrangement) do not count.
bool LeadsElsewhere(const std::wstring& folderReached, const std::wstring& path, const std::wstring& name) {
  const std::wstring reached = ReachedPath(path);
  return reached.empty() || folderReached.empty() || !SameIgnoringCase(reached, folderReached + L"\\" + name);
}

bool HoldsLinkBelow(const std::wstring& folder, const std::wstring& folderReached) {
  WIN32_FIND_DATAW found{};
  base::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!find) {
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || LeadsElsewhere(folderReached, path, name))
      return true;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && HoldsLinkBelow(path, folderReached + L"\\" + name))
      return true;
  } while (FindNextFileW(find.get(), &found));
  return GetLastError() != ERROR_NO_MORE_FILES;
}

}  // namespace

bool IsLink(const std::wstring& folder, const std::wstring& name) {
  const std::wstring path = folder + L"\\" + name;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || LeadsElsewhere(ReachedPath(folder), path, name);
}

bool HoldsLink(const std::wstring& folder) { return HoldsLinkBelow(folder, ReachedPath(folder)); }
