#pragma once
// Files and folders in the prefix, for setting up what a test needs and checking what the
// program left.
#include <optional>
#include <string>

namespace driver {

bool PathExists(const std::wstring& path);
bool IsFolder(const std::wstring& path);
// Creates the folder with its parents; true when it exists afterwards.
bool CreateFolders(const std::wstring& path);
// Writes the file (replacing it), creating its folder first.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
// The whole file; nothing when it cannot be read. Others may hold it open for writing.
std::optional<std::string> ReadFileBytes(const std::wstring& path);
// Removes a file or a folder tree; true when nothing is left.
bool RemovePath(const std::wstring& path);
// An environment variable as the program under test will see it (it inherits the driver's).
std::wstring EnvironmentValue(const wchar_t* name);

}  // namespace driver
