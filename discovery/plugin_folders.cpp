/*
 * Builds the Plugins path of a version entry from an environment variable, and answers from it
 * whether the loader is there and whether the folder suits an install. One helper settles the
 * automatic choice, so the path and the variable named for it follow the same rule. No state is
 * kept here between calls.
 */
#include "discovery/plugin_folders.h"

#include "base/files.h"
#include "base/login_user.h"
#include "base/environment.h"
#include "base/text.h"

namespace {

// Without its variable the path would begin at the root of the current drive: there is none.
std::wstring PluginFolderUnder(const wchar_t* variable, const std::wstring& entry) {
  const std::wstring root = base::ReadEnvironmentVariable(variable);
  if (root.empty()) return {};
  return root + L"\\SketchUp\\" + entry + L"\\SketchUp\\Plugins";
}

// Without the empty check, an unset variable would turn this into a look at the root of the
// current drive.
bool HasLoaderFile(const std::wstring& folder) {
  return !folder.empty() && base::PathExists(folder + L"\\" + kLoaderFileName);
}

PluginFolder ChosenFolder() {
  return base::HasNonAsciiChar(base::GetLoginUserName()) ? PluginFolder::kAllUsers : PluginFolder::kPerUser;
}

}  // namespace

std::wstring GetPluginFolder(const std::wstring& entry, PluginFolder choice) {
  switch (choice) {
    case PluginFolder::kPerUser:
      return PluginFolderUnder(L"APPDATA", entry);
    case PluginFolder::kAllUsers:
      return PluginFolderUnder(L"ALLUSERSPROFILE", entry);
    case PluginFolder::kAutomatic:
      return GetPluginFolder(entry, ChosenFolder());
  }
  return {};
}

const wchar_t* PluginFolderVariable(PluginFolder choice) {
  if (choice == PluginFolder::kAutomatic) choice = ChosenFolder();
  return choice == PluginFolder::kAllUsers ? L"ALLUSERSPROFILE" : L"APPDATA";
}

// The code page is tested first, so a folder failing both tests gives kOutsideCodePage. The limit
// comes to 214: that length passes, 215 is kTooLong.
InstallFolderFault InstallFolderFaultOf(const std::wstring& folder) {
  if (!base::ToAnsi(folder)) return InstallFolderFault::kOutsideCodePage;
  if (folder.size() > kLongestInstallFolder) return InstallFolderFault::kTooLong;
  return InstallFolderFault::kNone;
}

bool IsPluginInstalled(const std::wstring& entry, PluginFolder which) {
  switch (which) {
    // Both folders are asked, not just the chosen one, so a copy in the other folder is still
    // found.
    case PluginFolder::kAutomatic:
      return HasLoaderFile(GetPluginFolder(entry, PluginFolder::kPerUser)) ||
             HasLoaderFile(GetPluginFolder(entry, PluginFolder::kAllUsers));
    case PluginFolder::kPerUser:
    case PluginFolder::kAllUsers:
      return HasLoaderFile(GetPluginFolder(entry, which));
  }
  return false;
}
