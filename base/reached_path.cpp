#include "base/reached_path.h"

#include <vector>

#include "base/handles.h"
#include "base/text.h"

namespace base {

namespace {

std::wstring WithoutVerbatimPrefix(std::wstring path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

}  // namespace

std::wstring ReachedPath(HANDLE handle) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return {};
    if (length < buffer.size()) return WithoutVerbatimPrefix(std::wstring(buffer.data(), length));
    buffer.resize(length + 1);  // the answer was the size it needs
  }
  return {};
}

HandleAttributesSeam handleAttributesSeam = nullptr;

bool IsReparsePointHandle(HANDLE handle) {
  if (handleAttributesSeam)
    if (const std::optional<DWORD> attributes = handleAttributesSeam(handle))
      return (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // The attributes alone: under Wine the whole record (GetFileInformationByHandle) costs about a
  // hundred times as much, once for every file an install or an uninstall checks.
  FILE_ATTRIBUTE_TAG_INFO info{};
  return !GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) ||
         (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::optional<ResolvedFolder> ResolvedFolder::Resolve(const std::wstring& folder) {
  std::wstring path = folder;
  if (path.size() > 1 && path.back() == L'\\') path.pop_back();
  // No access is asked: a folder another program holds can still be looked at.
  UniqueFile opened(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!opened || !GetFileInformationByHandle(opened.get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  std::wstring reached = ReachedPath(opened.get());
  if (reached.empty()) return std::nullopt;
  if (reached.back() == L'\\') reached.pop_back();  // a drive's root
  return ResolvedFolder(std::move(path), std::move(reached));
}

bool ResolvedFolder::ReachesOwnPath(HANDLE handle, const std::wstring& path) const {
  return !IsReparsePointHandle(handle) && ReachesOwnNewPath(handle, path);
}

bool ResolvedFolder::ReachesOwnNewPath(HANDLE created, const std::wstring& path) const {
  const std::wstring prefix = path_ + L"\\";
  if (!StartsWithIgnoringCase(path, prefix) || path.size() == prefix.size()) return false;
  const std::wstring expected = reached_ + L"\\" + path.substr(prefix.size());
  const std::wstring reached = ReachedPath(created);
  return !reached.empty() && SameIgnoringCase(reached, expected);
}

bool ResolvedFolder::ReachesInside(HANDLE handle) const {
  const std::wstring reached = ReachedPath(handle);
  if (reached.empty()) return false;
  if (SameIgnoringCase(reached, reached_)) return true;
  return StartsWithIgnoringCase(reached, reached_ + L"\\");
}

}  // namespace base
