#include "base/own_item.h"

#include <cstring>
#include <vector>

#include "base/paths.h"
#include "base/text.h"

namespace base {

namespace {

// Every checked handle reads its attributes: the check asks whether it is a reparse point.
constexpr DWORD kMoveAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kHoldAccess = FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY | SYNCHRONIZE;

// The file's new full name as the rename through a handle takes it: a path of the native name
// space, which both Windows and Wine read (a drive path is taken by Wine only).
std::wstring NativePath(const std::string& path) {
  std::wstring wide = FromAnsi(path);
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  full.resize(length);
  if (full.rfind(L"\\\\?\\", 0) == 0) return L"\\??\\" + full.substr(4);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

std::wstring WithoutOneTrailingBackslash(std::wstring path) {
  if (path.size() > 1 && path.back() == L'\\') path.pop_back();
  return path;
}

CheckedOpen Checked(const ResolvedFolder& root, const std::wstring& path, HANDLE opened) {
  CheckedOpen result;
  result.handle.reset(opened);
  if (!result.handle) {
    result.error = GetLastError();
    return result;
  }
  if (!root.ReachesOwnPath(result.handle.get(), path)) {
    result.handle.reset();
    result.elsewhere = true;
    result.error = kLeadsElsewhere;
  }
  return result;
}

}  // namespace

CheckedOpen OpenOwnToMove(const ResolvedFolder& root, const std::wstring& path, DWORD share) {
  return Checked(root, path,
                 CreateFileW(LongPathForm(path).c_str(), kMoveAccess, share, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

CheckedOpen OpenOwnToMove(const ResolvedFolder& root, const std::string& path, DWORD share) {
  return OpenOwnToMove(root, FromAnsi(path), share);
}

CheckedOpen OpenOwnToFlush(const ResolvedFolder& root, const std::string& path) {
  const std::wstring wide = FromAnsi(path);
  return Checked(root, wide,
                 CreateFileW(LongPathForm(wide).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

DWORD HeldOrLink(const std::string& path) {
  UniqueFile item(CreateFileW(LongPathForm(FromAnsi(path)).c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!item) return GetLastError();
  return IsReparsePointHandle(item.get()) ? kLeadsElsewhere : 0;
}

CheckedOpen CreateOwnNew(const ResolvedFolder& root, const std::string& path) {
  const std::wstring wide = FromAnsi(path);
  HANDLE created = CreateFileW(LongPathForm(wide).c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  CheckedOpen result;
  result.handle.reset(created);
  if (!result.handle) {
    result.error = GetLastError();
    return result;
  }
  if (!root.ReachesOwnNewPath(created, wide)) {
    // Made by this open a moment ago, so it is the install's own wherever it lies.
    DeleteOnClose(created, 0);
    result.handle.reset();
    result.elsewhere = true;
    result.error = kLeadsElsewhere;
  }
  return result;
}

CheckedOpen HoldOwnFolder(const ResolvedFolder& root, const std::string& path) {
  const std::wstring wide = WithoutOneTrailingBackslash(FromAnsi(path));
  const std::wstring opened = LongPathForm(wide);
  if (!SameIgnoringCase(wide, root.Path())) {
    return Checked(root, wide,
                   CreateFileW(opened.c_str(), kHoldAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  }
  // The resolved folder itself may be the user's own link: it is followed, and must still lead
  // where it led when the work began.
  CheckedOpen result;
  result.handle.reset(CreateFileW(opened.c_str(), kHoldAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!result.handle) {
    result.error = GetLastError();
  } else if (!root.IsItself(result.handle.get())) {
    result.handle.reset();
    result.elsewhere = true;
    result.error = kLeadsElsewhere;
  }
  return result;
}

bool RenameTo(HANDLE item, const std::string& path, bool replace) {
  std::wstring name = NativePath(path);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.c_str(), info->FileNameLength);
  return SetFileInformationByHandle(item, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

bool DeleteOnClose(HANDLE file, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace base
