#include "maintenance/links.h"

#include <windows.h>

#include <vector>

#include "base/handles.h"
#include "base/own_item.h"
#include "base/paths.h"

namespace {

constexpr DWORD kLookAccess = FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY | SYNCHRONIZE;
// Never through a junction: the handle is the reparse point itself, which the check then refuses.
constexpr DWORD kOpenFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// Without FILE_SHARE_DELETE, so that nobody renames or replaces the item while it is held.
base::UniqueFile OpenHeld(const std::wstring& path, DWORD access) {
  return base::UniqueFile(CreateFileW(base::LongPathForm(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, kOpenFlags, nullptr));
}

struct Child {
  std::wstring name;
  DWORD attributes = 0;
};

// The folder's items as its handle lists them, so the folder listed is the one checked; false
// when the listing breaks off.
bool ListChildren(HANDLE folder, std::vector<Child>& children) {
  std::vector<ULONGLONG> buffer(8 * 1024);  // 64 KB, aligned as the records need
  auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
  for (;;) {
    // Successive calls on one handle continue the listing, so the outer loop ends only through a
    // failing call; ERROR_NO_MORE_FILES is the normal end, and any other error means the list is
    // incomplete.
    if (!GetFileInformationByHandleEx(folder, FileIdBothDirectoryInfo, bytes,
                                      static_cast<DWORD>(buffer.size() * sizeof(ULONGLONG))))
      return GetLastError() == ERROR_NO_MORE_FILES;
    for (size_t at = 0;;) {
      const auto* item = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + at);
      // FileNameLength counts bytes and the name has no terminating zero: a length of 10 gives 5
      // characters.
      std::wstring name(item->FileName, item->FileNameLength / sizeof(wchar_t));
      // Following "." or ".." would send the walks back into the same folder or up into its
      // parent.
      if (name != L"." && name != L"..") children.push_back({std::move(name), item->FileAttributes});
      if (item->NextEntryOffset == 0) break;
      at += item->NextEntryOffset;
    }
  }
}

bool IsFolder(const Child& child) { return (child.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsReparsePoint(const Child& child) { return (child.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// As the open handle reads them; none when they cannot be read.
DWORD AttributesOf(HANDLE item) {
  FILE_BASIC_INFO basic{};
  return GetFileInformationByHandleEx(item, FileBasicInfo, &basic, sizeof basic) ? basic.FileAttributes : 0;
}

// The first walk: kStoppedByLink when any item of the tree leads elsewhere, kFailed when a part of
// it cannot be looked at; stoppedAt names the first such item.
RemovalResult CheckTree(const base::ResolvedFolder& root, const std::wstring& path) {
  base::UniqueFile folder(CreateFileW(base::LongPathForm(path).c_str(), kLookAccess,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      kOpenFlags, nullptr));
  if (!folder) return {Removal::kFailed, path};
  if (!root.ReachesOwnPath(folder.get(), path)) return {Removal::kStoppedByLink, path};
  std::vector<Child> children;
  if (!ListChildren(folder.get(), children)) return {Removal::kFailed, path};
  RemovalResult verdict;
  for (const Child& child : children) {
    const std::wstring childPath = path + L"\\" + child.name;
    if (IsReparsePoint(child)) return {Removal::kStoppedByLink, childPath};
    RemovalResult found;
    if (IsFolder(child)) {
      found = CheckTree(root, childPath);
    } else {
      base::UniqueFile file(CreateFileW(base::LongPathForm(childPath).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        kOpenFlags, nullptr));
      if (!file) found = {Removal::kFailed, childPath};
      else if (!root.ReachesOwnPath(file.get(), childPath)) found = {Removal::kStoppedByLink, childPath};
    }
    if (found.removal == Removal::kStoppedByLink) return found;
    if (found.removal == Removal::kFailed && verdict.removal == Removal::kRemoved) verdict = found;
  }
  return verdict;
}

RemovalResult DeleteTree(const base::ResolvedFolder& root, const std::wstring& path) {
  // Allowed to write its attributes: a read-only folder is made writable before it goes.
  base::UniqueFile folder = OpenHeld(path, DELETE | FILE_WRITE_ATTRIBUTES | kLookAccess);
  if (!folder) return {Removal::kFailed, path};
  if (!root.ReachesOwnPath(folder.get(), path)) return {Removal::kStoppedByLink, path};
  std::vector<Child> children;
  if (!ListChildren(folder.get(), children)) return {Removal::kFailed, path};
  RemovalResult verdict;
  for (const Child& child : children) {
    const std::wstring childPath = path + L"\\" + child.name;
    if (IsReparsePoint(child)) return {Removal::kStoppedByLink, childPath};
    RemovalResult removed = IsFolder(child) ? DeleteTree(root, childPath) : RemoveOwnFile(root, childPath);
    if (removed.removal == Removal::kStoppedByLink) return removed;
    if (removed.removal == Removal::kFailed && verdict.removal == Removal::kRemoved) verdict = removed;
  }
  if (verdict.removal != Removal::kRemoved) return verdict;
  if (!base::DeleteOnClose(folder.get(), AttributesOf(folder.get()))) return {Removal::kFailed, path};
  return verdict;
}

}  // namespace

RemovalResult RemoveOwnFile(const base::ResolvedFolder& root, const std::wstring& path) {
  base::CheckedOpen file = base::OpenOwnToMove(root, path, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (file.elsewhere) return {Removal::kStoppedByLink, path};
  if (!file) return {Removal::kFailed, path};
  const DWORD attributes = AttributesOf(file.handle.get());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {Removal::kFailed, path};
  // The plug-in's own files are often unpacked read-only; the attribute goes through the checked
  // handle, so it is never cleared on what a link leads to.
  if (!base::DeleteOnClose(file.handle.get(), attributes)) return {Removal::kFailed, path};
  return {};
}

RemovalResult RemoveOwnTree(const base::ResolvedFolder& root, const std::wstring& path,
                            const std::function<void()>& betweenWalks) {
  const RemovalResult checked = CheckTree(root, path);
  if (checked.removal != Removal::kRemoved) return checked;
  if (betweenWalks) betweenWalks();
  return DeleteTree(root, path);
}
