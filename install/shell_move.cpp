/*
 * Moves one item with SHFileOperationA once both paths have passed ShellPathRefusal, the test
 * DeleteFolderTree also uses, so a refused path never reaches the shell.
 */
#include "install/shell_move.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

namespace {
constexpr FILEOP_FLAGS kSilentYesToAll = FOF_SILENT | FOF_NOCONFIRMATION;  // 0x0014
static_assert(MAX_PATH + 2 <= kShellPathListSize, "the longest accepted path fits a list");
}  // namespace

int ShellPathRefusal(const std::string& path) {
  // MAX_PATH is 260, so a path of 259 bytes passes and one of 260 is refused.
  if (path.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  // The length 3 is given because the literal begins with a zero byte, which would otherwise end
  // it and leave nothing to search for.
  if (path.empty() || path.find_first_of(std::string("\0*?", 3)) != std::string::npos) return ERROR_INVALID_NAME;
  return 0;
}

int MoveShellItem(const std::string& source, const std::string& destination) {
  if (int refusal = ShellPathRefusal(source)) return refusal;
  if (int refusal = ShellPathRefusal(destination)) return refusal;

  // Zero-filled: each path is followed by the two zero bytes that end its list.
  char from[kShellPathListSize] = {};
  char to[kShellPathListSize] = {};
  std::memcpy(from, source.data(), source.size());
  std::memcpy(to, destination.data(), destination.size());

  SHFILEOPSTRUCTA op{};
  op.wFunc = FO_MOVE;
  op.pFrom = from;
  op.pTo = to;
  op.fFlags = kSilentYesToAll;
  return SHFileOperationA(&op);
}
