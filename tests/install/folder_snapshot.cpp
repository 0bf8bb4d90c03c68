/*
 * Turns a folder tree into a sorted list of items that can be compared whole, and gives the file
 * helpers that build and clear such trees. TakeSnapshot passes an empty list to Walk, which fills
 * it depth first with the content ReadBytes returns, and then sorts it. Failures are told in
 * different ways: WriteBytes and Narrow throw, ReadBytes and LastWriteOf return a fixed value, and
 * the folder helpers return silently.
 */
#include "install/folder_snapshot.h"

#include <algorithm>
#include <stdexcept>

#include "base/handles.h"
#include "base/text.h"

namespace ziptest {
namespace {

// The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. High 1 and
// low 5 give 4294967301.
uint64_t Joined(const FILETIME& time) { return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

void Walk(const std::wstring& root, const std::wstring& relative, std::vector<SnapshotItem>& items) {
  std::wstring base = relative.empty() ? root : root + L"\\" + relative;
  WIN32_FIND_DATAW data{};
  base::UniqueFind find(FindFirstFileW((base + L"\\*").c_str(), &data));
  if (!find) return;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    SnapshotItem item;
    item.path = relative.empty() ? name : relative + L"\\" + name;
    item.attributes = data.dwFileAttributes;
    // A folder keeps the default size, bytes and lastWrite, so a file added and removed again
    // inside it does not make two snapshots differ.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      items.push_back(item);
      Walk(root, item.path, items);
    } else {
      item.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
      item.bytes = ReadBytes(root + L"\\" + item.path);
      item.lastWrite = Joined(data.ftLastWriteTime);
      items.push_back(item);
    }
  } while (FindNextFileW(find.get(), &data));
}

}  // namespace

bool SnapshotItem::operator==(const SnapshotItem& other) const {
  return path == other.path && attributes == other.attributes && size == other.size && bytes == other.bytes &&
         lastWrite == other.lastWrite;
}

void PrintTo(const SnapshotItem& item, std::ostream* out) {
  *out << base::ToAnsiLossy(item.path) << " attributes=0x" << std::hex << item.attributes << std::dec << " size=" << item.size
       << " lastWrite=" << item.lastWrite;
}

std::vector<SnapshotItem> TakeSnapshot(const std::wstring& folder) {
  std::vector<SnapshotItem> items;
  Walk(folder, L"", items);
  // The order in which Windows lists a folder depends on the file system; sorting by the unique
  // relative paths lets two snapshots be compared item by item.
  std::sort(items.begin(), items.end(), [](const SnapshotItem& a, const SnapshotItem& b) { return a.path < b.path; });
  return items;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  base::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw std::runtime_error("cannot create " + Narrow(path));
  for (size_t done = 0; done < bytes.size();) {
    // A piece is at most 16777216 bytes, so it fits a DWORD: 40000000 bytes go as 16777216,
    // 16777216 and 6445568. Empty input skips the loop and leaves an empty file.
    DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 24));
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data() + done, piece, &written, nullptr) || written != piece)
      throw std::runtime_error("cannot write " + Narrow(path));
    done += piece;
  }
}

std::string ReadBytes(const std::wstring& path) {
  base::UniqueFile file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return "<unreadable>";
  std::string bytes;
  char chunk[65536];
  DWORD read = 0;
  while (ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  return bytes;
}

void CreateFolders(const std::wstring& path) {
  // The search starts past the drive's "C:\". For C:\a\b it stops at index 4 and creates C:\a,
  // then finds no more and creates the whole path. A folder already there only makes its call
  // fail, which is ignored.
  for (size_t at = path.find(L'\\', 3);; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    if (at == std::wstring::npos) break;
  }
}

void RemoveTree(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A read-only file cannot be deleted, so the attribute is cleared first.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW data{};
  {
    // The search handle must close with this block: while it is open, RemoveDirectoryW cannot take
    // the folder away.
    base::UniqueFind find(FindFirstFileW((path + L"\\*").c_str(), &data));
    if (find) {
      do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
      } while (FindNextFileW(find.get(), &data));
    }
  }
  RemoveDirectoryW(path.c_str());
}

uint64_t LastWriteOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return Joined(data.ftLastWriteTime);
}

std::string Narrow(const std::wstring& text) {
  std::optional<std::string> narrow = base::ToAnsi(text);
  if (!narrow) throw std::runtime_error("path outside the ANSI code page");
  return *narrow;
}

}  // namespace ziptest
