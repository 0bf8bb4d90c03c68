#include "discovery/plugin_folders.h"

#include "base/files.h"
#include "base/login_user.h"
#include "base/environment.h"
#include "base/text.h"

namespace {

std::wstring PluginFolderUnder(const char* variable, const std::wstring& entry) {
  return base::ReadEnvironmentVariable(variable) + L"\\SketchUp\\" + entry + L"\\SketchUp\\Plugins";
}

bool HasLoaderFile(const std::wstring& folder) { return base::PathExists(folder + L"\\" + kLoaderFileName); }

}  // namespace

std::wstring GetPluginFolder(const std::wstring& entry, PluginFolder choice) {
  switch (choice) {
    case PluginFolder::kPerUser:
      return PluginFolderUnder("APPDATA", entry);
    case PluginFolder::kAllUsers:
      return PluginFolderUnder("ALLUSERSPROFILE", entry);
    case PluginFolder::kAutomatic:
      return GetPluginFolder(entry, base::HasNonAsciiChar(base::GetLoginUserName()) ? PluginFolder::kAllUsers : PluginFolder::kPerUser);
  }
  return {};
}

bool IsPluginInstalled(const std::wstring& entry, PluginFolder which) {
  switch (which) {
    case PluginFolder::kAutomatic:
      return HasLoaderFile(GetPluginFolder(entry, PluginFolder::kPerUser)) ||
             HasLoaderFile(GetPluginFolder(entry, PluginFolder::kAllUsers));
    case PluginFolder::kPerUser:
    case PluginFolder::kAllUsers:
      return HasLoaderFile(GetPluginFolder(entry, which));
  }
  return false;
}
