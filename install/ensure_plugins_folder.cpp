#include "install/ensure_plugins_folder.h"

#include <windows.h>

#include <optional>

#include "base/files.h"
#include "base/shell_file_op.h"
#include "base/temp_folder.h"
#include "base/text.h"

namespace {

constexpr wchar_t kSeparators[] = L"\\/";

// The shell's move makes no missing parents under Wine, so they are made here, from the top down.
// True when the parent of folder is a folder afterwards.
bool CreateParentFolders(const std::wstring& folder) {
  size_t last = folder.find_last_of(kSeparators);
  if (last == std::wstring::npos || last == 0) return false;
  std::wstring parent = folder.substr(0, last);
  for (size_t at = parent.find_first_of(kSeparators);; at = parent.find_first_of(kSeparators, at + 1)) {
    std::wstring level = parent.substr(0, at);
    std::optional<std::string> narrow = base::ToAnsi(level);
    if (narrow && !base::FolderExists(level)) CreateDirectoryA(narrow->c_str(), nullptr);
    if (at == std::wstring::npos) break;
  }
  return base::FolderExists(parent);
}

// An empty "Plugins" made in the temporary folder and moved to folder. Nothing happens when a
// folder of that name is already there: it is not ours to move.
void MoveFreshFolder(const std::string& folder) {
  std::string temp = base::GetTempFolder();
  if (temp.empty()) return;
  std::string fresh = temp + "Plugins";
  if (!CreateDirectoryA(fresh.c_str(), nullptr)) return;
  if (base::MoveShellItem(fresh, folder) != 0) RemoveDirectoryA(fresh.c_str());
}

}  // namespace

bool EnsurePluginsFolder(const std::wstring& folder) {
  if (base::FolderExists(folder)) return true;
  std::optional<std::string> narrow = base::ToAnsi(folder);
  // A file of that name would be replaced by the shell's move without a question.
  if (narrow && !base::PathExists(folder) && CreateParentFolders(folder)) {
    MoveFreshFolder(*narrow);
    if (!base::FolderExists(folder)) CreateDirectoryA(narrow->c_str(), nullptr);
  }
  return base::FolderExists(folder);
}
