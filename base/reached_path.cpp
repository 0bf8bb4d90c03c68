#include "base/reached_path.h"

#include <vector>

#include "base/handles.h"
#include "base/paths.h"
#include "base/text.h"

namespace base {

namespace {

std::wstring WithoutVerbatimPrefix(std::wstring path) {
  // Tested first, since the shorter prefix matches here too. Index 7 is the backslash after UNC,
  // so "\\?\UNC\server\share" becomes "\\server\share".
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + path.substr(7);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::wstring WithoutTrailingBackslashes(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

// FileNormalizedNameInfo, which mingw's headers name only for Windows 8 and later.
constexpr auto kNormalizedNameInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(24);

// The path handle leads to on its volume, from the volume's root ("\Users\Zoë\..."), links
// followed: Windows 8 and later give the normalized name; Wine knows no such class, but the plain
// name it gives is already the one reached. "" when neither can be had.
std::wstring NameOnVolume(HANDLE handle) {
  // The longest name the system knows, in bytes, after the record's length field.
  std::vector<DWORD> buffer((sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t)) / sizeof(DWORD) + 1);
  const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(DWORD));
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
  if (!GetFileInformationByHandleEx(handle, kNormalizedNameInfo, info, bytes) &&
      !GetFileInformationByHandleEx(handle, FileNameInfo, info, bytes))
    return {};
  return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
}

std::optional<DWORD> VolumeOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  return info.dwVolumeSerialNumber;
}

bool SameOrBelow(const std::wstring& reached, const std::wstring& expected, bool orBelow) {
  if (SameIgnoringCase(reached, expected)) return true;
  return orBelow && StartsWithIgnoringCase(reached, expected + L"\\");
}

}  // namespace

std::wstring ReachedPath(HANDLE handle) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return {};
    // On success the length leaves out the terminating zero, so it is below the buffer's size; a
    // larger or equal value means the buffer was too small.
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
  UniqueFile opened(CreateFileW(LongPathForm(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!opened || !GetFileInformationByHandle(opened.get(), &info) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  const std::wstring reached = ReachedPath(opened.get());
  const std::wstring onVolume = NameOnVolume(opened.get());
  if (reached.empty() && onVolume.empty()) return std::nullopt;
  // A drive's root ends with its backslash; so does the volume's own root name.
  return ResolvedFolder(std::move(path), WithoutTrailingBackslashes(reached), info.dwVolumeSerialNumber,
                        WithoutTrailingBackslashes(onVolume));
}

bool ResolvedFolder::Leads(HANDLE handle, const std::wstring& rest, bool orBelow) const {
  if (!reached_.empty()) {
    const std::wstring reached = ReachedPath(handle);
    if (!reached.empty()) return SameOrBelow(WithoutTrailingBackslashes(reached), reached_ + rest, orBelow);
  }
  // No full path past MAX_PATH under Wine: the same volume and the same name on it say as much.
  const std::optional<DWORD> volume = VolumeOf(handle);
  if (!volume || *volume != volume_) return false;
  const std::wstring name = NameOnVolume(handle);
  return !name.empty() && SameOrBelow(WithoutTrailingBackslashes(name), onVolume_ + rest, orBelow);
}

bool ResolvedFolder::ReachesOwnPath(HANDLE handle, const std::wstring& path) const {
  return !IsReparsePointHandle(handle) && ReachesOwnNewPath(handle, path);
}

bool ResolvedFolder::ReachesOwnNewPath(HANDLE created, const std::wstring& path) const {
  const std::wstring prefix = path_ + L"\\";
  if (!StartsWithIgnoringCase(path, prefix) || path.size() == prefix.size()) return false;
  return Leads(created, path.substr(path_.size()), false);
}

bool ResolvedFolder::ReachesInside(HANDLE handle) const { return Leads(handle, L"", true); }

bool ResolvedFolder::IsItself(HANDLE handle) const { return Leads(handle, L"", false); }

}  // namespace base
