#include "install/ensure_plugins_folder.h"

#include <windows.h>

#include <optional>

#include "base/files.h"
#include "base/paths.h"
#include "base/shell_file_op.h"
#include "base/temp_folder.h"
#include "base/text.h"

namespace {

constexpr wchar_t kSeparators[] = L"\\/";

bool MakeFolder(const std::wstring& folder) { return CreateDirectoryW(base::LongPathForm(folder).c_str(), nullptr); }

// The shell's move makes no missing parents under Wine, so they are made here, from the top down.
// True when the parent of folder is a folder afterwards.
bool CreateParentFolders(const std::wstring& folder) {
  size_t last = folder.find_last_of(kSeparators);
  if (last == std::wstring::npos || last == 0) return false;
  std::wstring parent = folder.substr(0, last);
  for (size_t at = parent.find_first_of(kSeparators);; at = parent.find_first_of(kSeparators, at + 1)) {
    std::wstring level = parent.substr(0, at);
    if (!base::FolderExists(level)) MakeFolder(level);
    if (at == std::wstring::npos) break;
  }
  return base::FolderExists(parent);
}

// An empty "Plugins" made in the temporary folder and moved to folder by the shell's code-page
// operation, when both paths are ones it can name. Nothing happens when a folder of that name is
// already there: it is not ours to move.
void MoveFreshFolder(const std::wstring& folder) {
  const std::wstring temp = base::GetTempFolder();
  if (temp.empty()) return;
  const std::wstring fresh = temp + L"Plugins";
  const std::optional<std::string> from = base::ToAnsi(fresh), to = base::ToAnsi(folder);
  if (!from || !to || base::ShellPathRefusal(*from) != 0 || base::ShellPathRefusal(*to) != 0) return;
  if (!MakeFolder(fresh)) return;
  if (base::MoveShellItem(*from, *to) != 0) RemoveDirectoryW(base::LongPathForm(fresh).c_str());
}

}  // namespace

bool EnsurePluginsFolder(const std::wstring& folder) {
  if (base::FolderExists(folder)) return true;
  // A file of that name would be replaced by the shell's move without a question.
  if (!base::PathExists(folder) && CreateParentFolders(folder)) {
    MoveFreshFolder(folder);
    if (!base::FolderExists(folder)) MakeFolder(folder);
  }
  return base::FolderExists(folder);
}
