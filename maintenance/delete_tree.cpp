/*
 * Deletes a folder with SHFileOperationA under the caller's flags, after ShellPathRefusal has
 * turned away paths that the shell could read as something other than one item.
 */
#include "maintenance/delete_tree.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "install/shell_move.h"

int DeleteFolderTree(const std::string& path, unsigned short flags) {
  if (int refusal = ShellPathRefusal(path)) return refusal;
  char list[kShellPathListSize] = {};  // zero-filled: the path's two terminating zeros are there
  std::memcpy(list, path.data(), path.size());

  SHFILEOPSTRUCTA op{};
  op.wFunc = FO_DELETE;
  op.pFrom = list;
  op.fFlags = flags;
  return SHFileOperationA(&op);
}
