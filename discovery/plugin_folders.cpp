#include "discovery/plugin_folders.h"

#include "discovery/file_exists.h"
#include "discovery/login_user.h"
#include "ui/text.h"

namespace {

std::wstring PluginFolderUnder(const char* variable, const std::wstring& entry) {
  return ui::ReadEnvironmentVariable(variable) + L"\\SketchUp\\" + entry + L"\\SketchUp\\Plugins";
}

bool HasLoaderFile(const std::wstring& folder) { return PathExists(folder + L"\\" + kLoaderFileName); }

}  // namespace

std::wstring GetPluginFolder(const std::wstring& entry, int choice) {
  switch (choice) {
    case kPerUserFolder:
      return PluginFolderUnder("APPDATA", entry);
    case kAllUsersFolder:
      return PluginFolderUnder("ALLUSERSPROFILE", entry);
    case kAutomaticFolder:
      return GetPluginFolder(entry, HasNonAsciiChar(GetLoginUserName()) ? kAllUsersFolder : kPerUserFolder);
    default:
      return {};
  }
}

bool IsPluginInstalled(const std::wstring& entry, int which) {
  switch (which) {
    case kAutomaticFolder:
      return HasLoaderFile(GetPluginFolder(entry, kPerUserFolder)) ||
             HasLoaderFile(GetPluginFolder(entry, kAllUsersFolder));
    case kPerUserFolder:
    case kAllUsersFolder:
      return HasLoaderFile(GetPluginFolder(entry, which));
    default:
      return false;
  }
}

bool HasNonAsciiChar(const std::wstring& text) {
  for (wchar_t unit : text)
    if (static_cast<unsigned>(unit) > 128) return true;
  return false;
}
