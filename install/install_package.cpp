#include "install/install_package.h"

#include <windows.h>

#include <optional>

#include "base/text.h"
#include "discovery/plugin_folders.h"
#include "install/archive/install_recovery.h"
#include "install/archive/package_extract.h"
#include "install/ensure_plugins_folder.h"

InstallResult JudgeDownload(const DownloadRecord& download) {
  if (download.statusCode == 0) return InstallResult::kServerUnreachable;
  if (download.statusCode < 200 || download.statusCode > 299) return InstallResult::kServerError;
  if (download.writeError == ERROR_DISK_FULL || download.writeError == ERROR_HANDLE_DISK_FULL)
    return InstallResult::kDownloadNoSpace;
  if (download.writeError != 0) return InstallResult::kDownloadCannotWrite;
  if (download.overLimit) return InstallResult::kDownloadTooLarge;
  // WinINet ends a body that falls short of its length without an error, and a cut body can still
  // open as an archive when it ends right after a stored inner one.
  if (download.announcedLength != 0 && download.received != download.announcedLength)
    return InstallResult::kDownloadCut;
  return InstallResult::kInstalled;
}

InstallOutcome InstallPackage(const std::wstring& entry, const std::string& packagePath) {
  if (entry.empty()) return {InstallResult::kNoVersionChosen, {}};
  std::wstring folder = GetPluginFolder(entry, PluginFolder::kAutomatic);
  if (folder.empty()) return {InstallResult::kEnvironmentMissing, PluginFolderVariable(PluginFolder::kAutomatic)};
  // A folder that the code page cannot name is not found, so it fails here already.
  if (!EnsurePluginsFolder(folder)) return {InstallResult::kPluginsFolderFailed, folder};
  std::optional<std::string> target = base::ToAnsi(folder);
  if (!target) return {InstallResult::kPluginsFolderFailed, folder};
  InstallOutcome installed{InstallResult::kInstalled, {}};
  ExtractResult extracted = ExtractZipPackage(packagePath, *target, nullptr, &installed.leftToDo);
  if (!extracted) return {InstallResult::kPackageRefused, extracted.subject, extracted.status};
  return installed;
}

InstallOutcome RecoverPluginFolders(const std::wstring& entry) {
  for (PluginFolder choice : {PluginFolder::kPerUser, PluginFolder::kAllUsers}) {
    std::optional<std::string> folder = base::ToAnsi(GetPluginFolder(entry, choice));
    if (!folder) continue;  // a folder the code page cannot name was never installed into
    RecoveryResult recovered = RecoverInterruptedInstall(*folder);
    if (recovered.status == RecoveryStatus::kIncomplete)
      return {InstallResult::kPackageRefused, recovered.subject, ExtractStatus::kRestoreIncomplete};
  }
  return {InstallResult::kInstalled, {}};
}

bool PluginWritesRunning() {
  std::unique_lock<std::recursive_mutex> free(PluginWritesLock(), std::try_to_lock);
  return !free.owns_lock();
}

void WaitForPluginWrites() { std::lock_guard<std::recursive_mutex> hold(PluginWritesLock()); }
