#include "base/paths.h"

namespace base {

std::wstring FolderOfPath(const std::wstring& path) {
  size_t cut = path.find_last_of(L":\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

}  // namespace base
