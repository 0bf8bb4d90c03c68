#pragma once
// Path text helpers; nothing here touches the disk.
#include <string>

namespace base {

// The folder part of a path: up to and including its last ':', '\' or '/'.
std::wstring FolderOfPath(const std::wstring& path);
// The path without one trailing backslash.
std::wstring WithoutTrailingBackslash(std::wstring path);

// Below this many characters a plain path reaches the wide file interface on every system (a new
// folder must leave room for an 8.3 name); past it Windows takes only the "\\?\" form.
constexpr size_t kPlainPathLimit = 260 - 12;  // MAX_PATH - 12
// The path as the wide file interface takes it whatever its length: unchanged below
// kPlainPathLimit (so that every shorter path is read exactly as before), else made full and given
// the "\\?\" prefix ("\\?\UNC\" for a share). Already so prefixed, it is unchanged. The program
// keeps and compares the plain form; only the call gets this one.
std::wstring LongPathForm(const std::wstring& path);

// Paths in the ANSI code page are read by characters, not bytes: in a double-byte code page the
// second byte of a character can be 0x5C and is no separator.
// Whether the path's last character is "\" or "/".
bool EndsWithSeparator(const std::string& path);
// Where its last "\" is, or npos.
size_t LastBackslash(const std::string& path);

}  // namespace base
