#pragma once
// Path text helpers; nothing here touches the disk.
#include <string>

namespace base {

// The folder part of a path: up to and including its last ':', '\' or '/'.
std::wstring FolderOfPath(const std::wstring& path);
// The path without one trailing backslash.
std::wstring WithoutTrailingBackslash(std::wstring path);

}  // namespace base
