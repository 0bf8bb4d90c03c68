#include "maintenance/delete_tree.h"

#include <shellapi.h>

#include <cstring>

int DeleteFolderTree(const std::string& path, unsigned short flags) {
  static_assert(MAX_PATH + 2 <= kDeleteTreeListSize, "the longest accepted path fits the list");
  if (path.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  // A zero byte would split the list into two paths, a wildcard would widen it to many.
  if (path.empty() || path.find_first_of(std::string("\0*?", 3)) != std::string::npos) return ERROR_INVALID_NAME;

  char list[kDeleteTreeListSize] = {};  // zero-filled: the path's two terminating zeros are there
  std::memcpy(list, path.data(), path.size());

  SHFILEOPSTRUCTA op{};
  op.hwnd = nullptr;
  op.wFunc = FO_DELETE;
  op.pFrom = list;
  op.pTo = nullptr;
  op.fFlags = flags;
  return SHFileOperationA(&op);
}
