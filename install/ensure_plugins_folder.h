#pragma once
// Making sure a version's Plugins folder exists before a package is extracted into it.
#include <string>

// Makes folder (UTF-16, any length, no trailing backslash) exist as a folder when it does not: its
// missing parent folders first, then an empty "Plugins" made in the temporary folder and moved
// there with the shell's code-page operation; when that cannot be made (one is left over there),
// cannot name either path or fails, folder is made in place.
// A file of that name is left alone and fails. True when folder exists as a folder at the end.
bool EnsurePluginsFolder(const std::wstring& folder);
