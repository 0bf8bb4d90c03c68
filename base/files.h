#pragma once
// Whether a file or folder exists, as the program asks it everywhere.
#include <string>

namespace base {

// True when a find-first search for exactly this path finds an entry, a file or a directory.
// The path goes to the wide interface whole, at any length (base/paths.h, LongPathForm); '*' and
// '?' would make the search a wildcard and are refused.
bool PathExists(const std::wstring& path);
// As PathExists, but only a directory counts.
bool FolderExists(const std::wstring& path);

}  // namespace base
