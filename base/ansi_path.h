#pragma once
// Paths for the interfaces that take only short ones: the code-page (ANSI) file interface, which
// some readers alone take, and the shell's folder window, which opens no path of MAX_PATH or more.
#include <windows.h>

#include <optional>
#include <string>

namespace base {

// GetShortPathNameW, unless a test stands in a Windows volume that makes no short names (Wine
// makes one for every name).
using ShortPathQuery = DWORD(WINAPI*)(LPCWSTR path, LPWSTR shortPath, DWORD size);
extern ShortPathQuery shortPathQuery;

// The path of an item that exists, as the code-page file interface can take it: the path itself
// when the code page holds it and it is shorter than MAX_PATH, else the system's short (8.3) form
// of it when that is so (Wine and Windows make short names of plain ASCII letters for names
// outside the code page, unless a Windows volume makes none); nothing otherwise.
std::optional<std::string> AnsiPathToRead(const std::wstring& path);

// The system's short (8.3) form of the item at path, which exists, without the long form's prefix;
// "" when the system gives none.
std::wstring ShortPathOf(const std::wstring& path);

}  // namespace base
