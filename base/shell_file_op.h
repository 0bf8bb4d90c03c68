#pragma once
// The shell's ANSI file operations on one item: moving it and deleting a folder tree.
#include <string>

namespace base {

// The shell's path lists are built in buffers of this size: one path and its two zero bytes.
constexpr size_t kShellPathListSize = 3001;

// 0 when path can be handed to the shell's ANSI file operation as a list of exactly one item;
// otherwise why not. Refused: a path of MAX_PATH bytes or more (ERROR_FILENAME_EXCED_RANGE; the
// operation takes no longer path, Wine's overruns its own buffers on ones of about 570 bytes, and
// a path is never cut down to a shorter one that names something else), and an empty path or one
// holding a zero byte or a wildcard (ERROR_INVALID_NAME), which would name other items.
int ShellPathRefusal(const std::string& path);

// Moves source to destination (ANSI code page), silently and answering every question with yes,
// no owner window. Returns the shell's result, 0 on success, or the refusal of either path.
int MoveShellItem(const std::string& source, const std::string& destination);

// Deletes path (ANSI code page) with the given shell file-operation flags, no owner window.
// Returns the shell's result, 0 on success, or the path's refusal with nothing deleted.
int DeleteFolderTree(const std::string& path, unsigned short flags);

}  // namespace base
