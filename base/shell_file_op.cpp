/*
 * Wraps the shell's file operation for single items. Both operations pass their paths through
 * ShellPathRefusal before building a PathList, which copies without a length check of its own and
 * relies on that order.
 */
#include "base/shell_file_op.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

namespace base {

namespace {
constexpr FILEOP_FLAGS kSilentYesToAll = FOF_SILENT | FOF_NOCONFIRMATION;  // 0x0014
static_assert(MAX_PATH + 2 <= kShellPathListSize, "the longest accepted path fits a list");

// A list of one path, zero-filled so that the path's two terminating zeros are there.
struct PathList {
  char bytes[kShellPathListSize] = {};
  explicit PathList(const std::string& path) { std::memcpy(bytes, path.data(), path.size()); }
};
}  // namespace

int ShellPathRefusal(const std::string& path) {
  if (path.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  // The explicit length 3 keeps the leading zero byte in the set; inside a path it would end the
  // first list entry and start another.
  if (path.empty() || path.find_first_of(std::string("\0*?", 3)) != std::string::npos) return ERROR_INVALID_NAME;
  return 0;
}

int MoveShellItem(const std::string& source, const std::string& destination) {
  // Both paths are checked before the shell is called, so a refused destination leaves the source
  // where it is.
  if (int refusal = ShellPathRefusal(source)) return refusal;
  if (int refusal = ShellPathRefusal(destination)) return refusal;
  PathList from(source), to(destination);
  SHFILEOPSTRUCTA op{};
  op.wFunc = FO_MOVE;
  op.pFrom = from.bytes;
  op.pTo = to.bytes;
  op.fFlags = kSilentYesToAll;
  return SHFileOperationA(&op);
}

int DeleteFolderTree(const std::string& path, unsigned short flags) {
  if (int refusal = ShellPathRefusal(path)) return refusal;
  PathList from(path);
  SHFILEOPSTRUCTA op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.bytes;
  op.fFlags = flags;
  return SHFileOperationA(&op);
}

}  // namespace base
