#include "install/shell_move.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

namespace {

constexpr FILEOP_FLAGS kSilentYesToAll = FOF_SILENT | FOF_NOCONFIRMATION;  // 0x0014

// 0 when path fits a one-path list, else the refusal.
int RefusalOf(const std::string& path) {
  if (path.size() >= kShellMoveMaxPath) return ERROR_FILENAME_EXCED_RANGE;
  // A zero byte would split the list into two paths, a wildcard would widen it to many.
  if (path.empty() || path.find_first_of(std::string("\0*?", 3)) != std::string::npos) return ERROR_INVALID_NAME;
  return 0;
}

}  // namespace

int MoveShellItem(const std::string& source, const std::string& destination) {
  if (int refusal = RefusalOf(source)) return refusal;
  if (int refusal = RefusalOf(destination)) return refusal;

  // Each list is one path and the two zero bytes that end it.
  char from[kShellMoveMaxPath + 1] = {};
  char to[kShellMoveMaxPath + 1] = {};
  std::memcpy(from, source.data(), source.size());
  std::memcpy(to, destination.data(), destination.size());

  SHFILEOPSTRUCTA op{};
  op.hwnd = nullptr;
  op.wFunc = FO_MOVE;
  op.pFrom = from;
  op.pTo = to;
  op.fFlags = kSilentYesToAll;
  return SHFileOperationA(&op);
}
