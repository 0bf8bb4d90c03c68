#pragma once
// A demo SketchUp installation in the test prefix: registry entries and data folders as SketchUp
// leaves them, for the program to discover.
#include <string>

namespace driver {

// HKLM\SOFTWARE\SketchUp\<entry>, with the default value of its InstallLocation sub-key.
bool AddRegistryVersion(const std::wstring& entry, const std::wstring& installLocation);
// Removes HKLM\SOFTWARE\SketchUp with everything below it.
bool RemoveRegistryVersions();

enum class DataRoot { User, AllUsers };  // %APPDATA%, %ALLUSERSPROFILE%

std::wstring DataRootFolder(DataRoot root);
// <root>\SketchUp\<entry>
std::wstring VersionDataFolder(DataRoot root, const std::wstring& entry);
// <root>\SketchUp\<entry>\SketchUp\Plugins
std::wstring PluginsFolder(DataRoot root, const std::wstring& entry);
// Creates <root>\SketchUp\<entry> (with its Plugins folder when asked); true when it exists.
bool AddDataVersion(DataRoot root, const std::wstring& entry, bool withPlugins = true);

// A complete demo version: a program folder C:\Program Files\SketchUp\<entry>\ (with the given
// SketchUp.exe copied in, when one is named), its registry entry and its per-user data folder.
// Returns the program folder, with its trailing backslash; empty on failure.
std::wstring InstallDemoVersion(const std::wstring& entry, const std::wstring& sketchUpExe = {});
// Removes every trace of demo versions: the registry entries, both data roots' SketchUp folders
// and C:\Program Files\SketchUp. True when nothing is left.
bool RemoveDemoVersions();

}  // namespace driver
