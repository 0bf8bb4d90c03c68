#pragma once
// Moving one file or folder with the shell's ANSI file operation.
#include <string>

// Paths of this many bytes or more do not fit the operation's path lists and are refused.
constexpr size_t kShellMoveMaxPath = 3000;

// Moves source to destination (ANSI code page), silently and answering every question with yes,
// no owner window. Returns the shell's result, 0 on success. A path that is empty, too long, or
// holds a zero byte or a wildcard is refused with ERROR_INVALID_NAME or
// ERROR_FILENAME_EXCED_RANGE, since the shell would otherwise move something other than the one
// item named.
int MoveShellItem(const std::string& source, const std::string& destination);
