#include "maintenance/uninstall.h"

#include <windows.h>

#include <optional>

#include "base/files.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/reached_path.h"
#include "discovery/plugin_folders.h"
#include "discovery/sketchup_running.h"
#include "maintenance/links.h"

namespace {

// Read from the UTF-16 path itself: what is reported must be what is on the disk. Only a clear
// "not found" counts as gone; a path that cannot be looked at is not reported removed.
bool StillThere(const std::wstring& path) {
  if (GetFileAttributesW(base::LongPathForm(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// A copy is a file (a loader's, or one inside the plug-in's folder) or a whole folder.
RemovalResult RemoveOwnItem(const base::ResolvedFolder& root, const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(base::LongPathForm(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return RemoveOwnTree(root, path);
  return RemoveOwnFile(root, path);
}

// Without a hold from the main window: the two folders as they are, with no install's names.
FolderHold HoldNothing(const std::wstring& entry, const std::function<void(const FolderHold&)>& removal) {
  FolderHold hold;
  for (PluginFolder which : {PluginFolder::kPerUser, PluginFolder::kAllUsers})
    hold.folders.push_back({GetPluginFolder(entry, which), {}, {}});
  removal(hold);
  return hold;
}

}  // namespace

FolderCleanup CleanPluginFolder(const UninstallFolder& held, const std::function<void()>& betweenWalks) {
  const std::wstring& folder = held.folder;
  const std::wstring loader = folder + L"\\" + kLoaderFileName;
  const std::wstring subfolder = folder + L"\\" + kPluginSubfolderName;
  FolderCleanup result;
  result.folder = folder;
  auto removed = [&](const RemovalResult& removal) {
    if (removal.removal == Removal::kStoppedByLink) result.linkFound = true;
    if (removal.removal != Removal::kRemoved && result.stoppedAt.empty()) result.stoppedAt = removal.stoppedAt;
    return removal.removal == Removal::kRemoved;
  };
  // Held without delete sharing (and with an access that sharing applies to) while the cleaning
  // runs: on Windows neither it nor a folder above it can then be renamed.
  base::UniqueFile holdFolder(CreateFileW(base::LongPathForm(folder).c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (std::optional<base::ResolvedFolder> root = base::ResolvedFolder::Resolve(folder)) {
    bool copiesGone = true;
    for (const std::wstring& copy : held.copies)
      if (StillThere(copy) && !removed(RemoveOwnItem(*root, copy))) copiesGone = false;
    // With a copy left, the record would put it back once the plug-in is gone: the plug-in stays
    // whole, and so does the record, for the next try. The record goes only once the plug-in has:
    // a removal stopped halfway leaves it for the next start.
    if (copiesGone) {
      removed(RemoveOwnFile(*root, loader));
      if (StillThere(subfolder)) removed(RemoveOwnTree(*root, subfolder, betweenWalks));
      if (!held.record.empty() && StillThere(held.record) && !StillThere(loader) && !StillThere(subfolder))
        removed(RemoveOwnFile(*root, held.record));
    }
  } else {
    result.stoppedAt = folder;
  }
  for (const std::wstring& copy : held.copies)
    if (StillThere(copy)) result.copiesGone = false;
  result.loaderGone = !StillThere(loader);
  result.subfolderGone = !StillThere(subfolder);
  result.recordGone = held.record.empty() || !StillThere(held.record);
  if (!result.Clean() && result.stoppedAt.empty()) result.stoppedAt = result.loaderGone ? subfolder : loader;
  return result;
}

UninstallResult CheckUninstall(const std::wstring& entry, const std::function<bool()>& confirm) {
  if (!IsPluginInstalled(entry, PluginFolder::kAutomatic)) return UninstallResult::kNotInstalled;
  if (IsSketchUpRunning()) return UninstallResult::kSketchUpRunning;
  if (!confirm()) return UninstallResult::kCancelled;
  return UninstallResult::kConfirmed;
}

UninstallOutcome RemovePlugin(const std::wstring& entry, HoldPluginFolders hold) {
  UninstallOutcome outcome;
  auto removal = [&](const FolderHold& held) {
    for (const UninstallFolder& folder : held.folders) {
      if (folder.folder.empty() || !base::PathExists(folder.folder + L"\\" + kLoaderFileName)) continue;
      outcome.cleaned.push_back(CleanPluginFolder(folder));
    }
  };
  const FolderHold held = (hold ? hold : HoldNothing)(entry, removal);
  outcome.notice = held.notice;
  if (held.result != UninstallResult::kConfirmed) {
    outcome.result = held.result;
    outcome.subject = held.subject;
    return outcome;
  }
  outcome.result = UninstallResult::kDone;
  for (const FolderCleanup& cleaned : outcome.cleaned) {
    if (cleaned.Clean()) continue;
    // A link outranks a held file: it is what the user must look at.
    if (cleaned.linkFound && outcome.result != UninstallResult::kStoppedByLink) {
      outcome.result = UninstallResult::kStoppedByLink;
      outcome.subject = cleaned.stoppedAt;
    } else if (outcome.result == UninstallResult::kDone) {
      outcome.result = UninstallResult::kFailed;
      outcome.subject = cleaned.stoppedAt;
    }
  }
  return outcome;
}

UninstallOutcome UninstallPlugin(const std::wstring& entry, const std::function<bool()>& confirm,
                                 HoldPluginFolders hold) {
  const UninstallResult checked = CheckUninstall(entry, confirm);
  if (checked != UninstallResult::kConfirmed) return {checked, {}, {}};
  return RemovePlugin(entry, hold);
}
