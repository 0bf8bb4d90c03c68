#include "install/install_package.h"

#include <optional>

#include "base/text.h"
#include "discovery/plugin_folders.h"
#include "install/archive/package_extract.h"
#include "install/ensure_plugins_folder.h"

InstallOutcome InstallPackage(const std::wstring& entry, const std::string& packagePath) {
  if (entry.empty()) return {InstallResult::kNoVersionChosen, {}};
  std::wstring folder = GetPluginFolder(entry, PluginFolder::kAutomatic);
  if (!EnsurePluginsFolder(folder)) return {InstallResult::kPluginsFolderFailed, folder};
  std::optional<std::string> target = base::ToAnsi(folder);
  if (!target) return {InstallResult::kFolderNotInCodePage, folder};
  ExtractResult extracted = ExtractZipPackage(packagePath, *target, nullptr);
  if (!extracted) return {InstallResult::kPackageRefused, extracted.subject, extracted.status};
  return {InstallResult::kInstalled, {}};
}
