#include "maintenance/uninstall.h"

#include <windows.h>
#include <shellapi.h>

#include "base/shell_file_op.h"
#include "base/text.h"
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

FolderCleanup CleanPluginFolder(const std::wstring& folder) {
  const std::wstring loader = folder + L"\\" + kLoaderFileName;
  const std::wstring subfolder = folder + L"\\" + kPluginSubfolderName;
  // Nothing is deleted through a link: under Wine a file link's deletion removes its target, and
  // the shell's tree deletion walks into linked folders. A link stays, and the uninstall says so.
  if (!IsLink(folder, kLoaderFileName)) DeleteFileW(loader.c_str());
  // A subfolder the ANSI code page cannot name is not handed to the shell in a mangled form.
  std::optional<std::string> ansi = base::ToAnsi(subfolder);
  if (ansi && !IsLink(folder, kPluginSubfolderName) && !HoldsLink(subfolder))
    base::DeleteFolderTree(*ansi, FOF_SILENT | FOF_NOCONFIRMATION);

  FolderCleanup result;
  result.folder = folder;
  result.loaderGone = !StillThere(loader);
  result.subfolderGone = !StillThere(subfolder);
  return result;
}

UninstallOutcome UninstallPlugin(const std::wstring& entry, const std::function<bool()>& confirm) {
  UninstallOutcome outcome;
  if (!IsPluginInstalled(entry, PluginFolder::kAutomatic)) return outcome;
  if (IsSketchUpRunning()) {
    outcome.result = UninstallResult::SketchUpRunning;
    return outcome;
  }
  if (!confirm()) {
    outcome.result = UninstallResult::Cancelled;
    return outcome;
  }
  bool allClean = true;
  for (PluginFolder which : {PluginFolder::kPerUser, PluginFolder::kAllUsers}) {
    if (!IsPluginInstalled(entry, which)) continue;
    outcome.cleaned.push_back(CleanPluginFolder(GetPluginFolder(entry, which)));
    allClean = allClean && outcome.cleaned.back().Clean();
  }
  outcome.result = allClean ? UninstallResult::Done : UninstallResult::Failed;
  return outcome;
}
