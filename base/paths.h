#pragma once
// Path text helpers; nothing here touches the disk.
#include <string>

namespace base {

// The folder part of a path: up to and including its last ':', '\' or '/'.
std::wstring FolderOfPath(const std::wstring& path);
// The path without one trailing backslash.
std::wstring WithoutTrailingBackslash(std::wstring path);

// Paths in the ANSI code page are read by characters, not bytes: in a double-byte code page the
// second byte of a character can be 0x5C and is no separator.
// Whether the path's last character is "\" or "/".
bool EndsWithSeparator(const std::string& path);
// Where its last "\" is, or npos.
size_t LastBackslash(const std::string& path);

}  // namespace base
