#pragma once
// Removing a folder with everything in it through the shell's ANSI file operation.
#include <windows.h>

#include <string>

// The shell's path list: one path and its two terminating zero bytes.
constexpr size_t kDeleteTreeListSize = 3001;

// Deletes path (8-bit, ANSI code page) with the given shell file-operation flags, no owner
// window. Returns the shell's result, 0 on success. Refused, with nothing deleted:
// - a path of MAX_PATH bytes or more (ERROR_FILENAME_EXCED_RANGE): the shell's operation takes no
//   longer path (Wine's overruns its own buffers on ones of about 570 bytes), and one that does
//   not fit the list is never cut down to a shorter path that names something else;
// - an empty path, or one holding a zero byte or a wildcard (ERROR_INVALID_NAME): the shell
//   would otherwise delete something other than the one folder named.
int DeleteFolderTree(const std::string& path, unsigned short flags);
