#include "base/paths.h"

#include <windows.h>

namespace base {

std::wstring FolderOfPath(const std::wstring& path) {
  size_t cut = path.find_last_of(L":\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

std::wstring LongPathForm(const std::wstring& path) {
  if (path.size() < kPlainPathLimit || path.rfind(L"\\\\?\\", 0) == 0) return path;
  // Made full as the plain form would be: "." and ".." parts and "/" resolved, which the prefixed
  // form takes literally.
  DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) return path;
  full.resize(length);
  if (full.rfind(L"\\\\.\\", 0) == 0) return full;  // a device: no file path
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

namespace {
// Calls at(i) for the first byte of every character of path, in order.
template <typename At>
void ForEachCharacter(const std::string& path, At at) {
  // In code page 932 the bytes 83 5C are one character: at gets the index of 83, and the step of
  // two passes over 5C.
  for (size_t i = 0; i < path.size(); i += IsDBCSLeadByte(static_cast<BYTE>(path[i])) ? 2 : 1) at(i);
}
}  // namespace

bool EndsWithSeparator(const std::string& path) {
  if (path.empty()) return false;
  size_t last = std::string::npos;
  ForEachCharacter(path, [&](size_t i) { last = i; });
  // After a final double-byte character last is size() - 2, so the first test already fails.
  return last == path.size() - 1 && (path[last] == '\\' || path[last] == '/');
}

size_t LastBackslash(const std::string& path) {
  size_t slash = std::string::npos;
  ForEachCharacter(path, [&](size_t i) {
    if (path[i] == '\\') slash = i;
  });
  return slash;
}

}  // namespace base
