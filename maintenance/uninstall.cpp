#include "maintenance/uninstall.h"

#include <windows.h>

#include <optional>

#include "base/handles.h"
#include "base/reached_path.h"
#include "discovery/plugin_folders.h"
#include "discovery/sketchup_running.h"
#include "maintenance/links.h"

namespace {

// Read from the UTF-16 path itself: what is reported must be what is on the disk. Only a clear
// "not found" counts as gone; a path that cannot be looked at is not reported removed.
bool StillThere(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace

FolderCleanup CleanPluginFolder(const std::wstring& folder, const std::function<void()>& betweenWalks) {
  const std::wstring loader = folder + L"\\" + kLoaderFileName;
  const std::wstring subfolder = folder + L"\\" + kPluginSubfolderName;
  FolderCleanup result;
  result.folder = folder;
  // Held without delete sharing (and with an access that sharing applies to) while the cleaning
  // runs: on Windows neither it nor a folder above it can then be renamed.
  base::UniqueFile held(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (std::optional<base::ResolvedFolder> root = base::ResolvedFolder::Resolve(folder)) {
    const Removal loaderRemoval = RemoveOwnFile(*root, loader);
    const Removal treeRemoval = StillThere(subfolder) ? RemoveOwnTree(*root, subfolder, betweenWalks) : Removal::kRemoved;
    result.linkFound = loaderRemoval == Removal::kStoppedByLink || treeRemoval == Removal::kStoppedByLink;
  }
  result.loaderGone = !StillThere(loader);
  result.subfolderGone = !StillThere(subfolder);
  return result;
}

UninstallOutcome UninstallPlugin(const std::wstring& entry, const std::function<bool()>& confirm) {
  UninstallOutcome outcome;
  if (!IsPluginInstalled(entry, PluginFolder::kAutomatic)) return outcome;
  if (IsSketchUpRunning()) {
    outcome.result = UninstallResult::kSketchUpRunning;
    return outcome;
  }
  if (!confirm()) {
    outcome.result = UninstallResult::kCancelled;
    return outcome;
  }
  bool allClean = true, linkFound = false;
  for (PluginFolder which : {PluginFolder::kPerUser, PluginFolder::kAllUsers}) {
    if (!IsPluginInstalled(entry, which)) continue;
    outcome.cleaned.push_back(CleanPluginFolder(GetPluginFolder(entry, which)));
    allClean = allClean && outcome.cleaned.back().Clean();
    linkFound = linkFound || outcome.cleaned.back().linkFound;
  }
  outcome.result = linkFound ? UninstallResult::kStoppedByLink : allClean ? UninstallResult::kDone : UninstallResult::kFailed;
  return outcome;
}
