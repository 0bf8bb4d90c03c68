#pragma once
// Removing a folder with everything in it through the shell's ANSI file operation.
#include <string>

// Deletes path (8-bit, ANSI code page) with the given shell file-operation flags, no owner
// window. Returns the shell's result, 0 on success. A path the shell cannot take as one item
// (ShellPathRefusal: too long, empty, a zero byte or a wildcard) is refused with nothing deleted.
int DeleteFolderTree(const std::string& path, unsigned short flags);
