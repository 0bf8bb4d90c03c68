#include "install/archive/zip_end_record.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/handles.h"
#include "install/archive/file_window.h"
#include "install/archive/zip_entry_ranges.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kLocatorSignature = 0x07064b50;
constexpr uint32_t kEnd64Signature = 0x06064b50;
constexpr uint32_t kDirectorySignature = 0x02014b50;
constexpr size_t kEndBytes = 22;
constexpr size_t kLocatorBytes = 20;
constexpr size_t kEnd64Bytes = 56;
constexpr size_t kDirectoryEntryBytes = 46;
constexpr uint64_t kLargestDirectoryEntryBytes = kDirectoryEntryBytes + 3 * 0xFFFF;
constexpr uint64_t kSearchedBytes = 0xFFFF;  // as far back as the reader looks
constexpr uint16_t kZip64ExtraId = 0x0001;

uint64_t Little(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

bool ReadAt(HANDLE file, uint64_t offset, void* buffer, size_t length) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD read = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
         ReadFile(file, buffer, static_cast<DWORD>(length), &read, nullptr) && read == length;
}

struct Directory {
  uint64_t entries = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
  uint64_t recordStart = 0;  // where the (zip64) end record begins
};

// The place of the central directory from the end records; nothing when they disagree with the file.
std::optional<Directory> DirectoryFromEnd(HANDLE file, uint64_t fileSize) {
  uint64_t tailStart = fileSize - std::min(fileSize, kSearchedBytes + kEndBytes);
  std::vector<unsigned char> tail(static_cast<size_t>(fileSize - tailStart));
  if (tail.size() < kEndBytes || !ReadAt(file, tailStart, tail.data(), tail.size())) return std::nullopt;
  size_t at = tail.size() - 3;
  while (at-- > 0 && Little(&tail[at], 4) != kEndSignature) {
  }
  if (at == static_cast<size_t>(-1) || tail.size() - at < kEndBytes) return std::nullopt;
  const unsigned char* end = &tail[at];
  if (at + kEndBytes + Little(end + 20, 2) != tail.size()) return std::nullopt;  // cut, or bytes after it
  if (Little(end + 4, 2) != 0 || Little(end + 6, 2) != 0 || Little(end + 8, 2) != Little(end + 10, 2))
    return std::nullopt;
  uint64_t endStart = tailStart + at;

  Directory directory{Little(end + 10, 2), Little(end + 12, 4), Little(end + 16, 4), endStart};
  if (endStart < kLocatorBytes) return directory;
  unsigned char locator[kLocatorBytes];
  if (!ReadAt(file, endStart - kLocatorBytes, locator, sizeof locator)) return std::nullopt;
  if (Little(locator, 4) != kLocatorSignature) return directory;

  uint64_t end64Start = Little(locator + 8, 8);
  unsigned char end64[kEnd64Bytes];
  if (Little(locator + 4, 4) != 0 || Little(locator + 16, 4) > 1 || end64Start > endStart - kLocatorBytes ||
      endStart - kLocatorBytes - end64Start < kEnd64Bytes || !ReadAt(file, end64Start, end64, sizeof end64))
    return std::nullopt;
  if (Little(end64, 4) != kEnd64Signature || 12 + Little(end64 + 4, 8) != endStart - kLocatorBytes - end64Start ||
      Little(end64 + 16, 4) != 0 || Little(end64 + 20, 4) != 0 || Little(end64 + 24, 8) != Little(end64 + 32, 8))
    return std::nullopt;
  return Directory{Little(end64 + 32, 8), Little(end64 + 40, 8), Little(end64 + 48, 8), end64Start};
}

// The sizes and local-header offset of the directory entry at record, those that its 32-bit
// fields leave to the zip64 extra field taken from there; nothing when that field falls short.
std::optional<EntrySpan> SpanOf(const unsigned char* record, const unsigned char* extra, size_t extraBytes) {
  EntrySpan span{Little(record + 42, 4), Little(record + 20, 4), Little(record + 24, 4)};
  // In this order, each present only when its 32-bit field is all ones.
  uint64_t* fields[] = {&span.unpackedSize, &span.compressedSize, &span.localOffset};
  size_t wanted = 0;
  for (uint64_t* field : fields) wanted += *field == 0xFFFFFFFF ? 8 : 0;
  if (wanted == 0) return span;
  for (size_t at = 0; at + 4 <= extraBytes;) {
    uint64_t id = Little(extra + at, 2), length = Little(extra + at + 2, 2);
    if (at + 4 + length > extraBytes) return std::nullopt;
    if (id == kZip64ExtraId) {
      if (wanted > length) return std::nullopt;
      const unsigned char* value = extra + at + 4;
      for (uint64_t* field : fields) {
        if (*field != 0xFFFFFFFF) continue;
        *field = Little(value, 8);
        value += 8;
      }
      return span;
    }
    at += 4 + length;
  }
  return std::nullopt;
}

// True when the directory holds exactly its entries in its size, within the caps, and their data
// lie apart from each other and from the directory (zip_entry_ranges.h).
bool DirectoryIsWhole(HANDLE file, uint64_t fileSize, const Directory& directory) {
  if (directory.entries == 0) return directory.size == 0 && directory.offset == 0 && directory.recordStart == 0;
  // Refused before anything is read or held: no entry count or directory size beyond what the caps allow.
  if (directory.entries > kMaxPackageEntries || directory.size / kDirectoryEntryBytes < directory.entries ||
      directory.size > directory.entries * kLargestDirectoryEntryBytes)
    return false;
  FileWindow window(file, fileSize);
  std::vector<EntrySpan> spans;
  spans.reserve(static_cast<size_t>(directory.entries));
  uint64_t at = directory.offset;
  const uint64_t end = directory.offset + directory.size;
  for (uint64_t i = 0; i < directory.entries; ++i) {
    const unsigned char* record = window.At(at, kDirectoryEntryBytes);
    if (end - at < kDirectoryEntryBytes || !record || Little(record, 4) != kDirectorySignature) return false;
    size_t nameBytes = Little(record + 28, 2), extraBytes = Little(record + 30, 2), commentBytes = Little(record + 32, 2);
    size_t length = kDirectoryEntryBytes + nameBytes + extraBytes + commentBytes;
    if (end - at < length || !(record = window.At(at, length))) return false;
    std::optional<EntrySpan> span = SpanOf(record, record + kDirectoryEntryBytes + nameBytes, extraBytes);
    if (!span) return false;
    spans.push_back(*span);
    at += length;
  }
  return at == end && EntriesLieApart(window, spans, directory.offset);
}

}  // namespace

std::optional<ZipEndRecord> WholeZipEndRecord(const std::string& archivePath) {
  base::UniqueFile file(CreateFileA(archivePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.get(), &size)) return std::nullopt;
  std::optional<Directory> directory = DirectoryFromEnd(file.get(), static_cast<uint64_t>(size.QuadPart));
  // Nothing may lie between the directory and the end record, nor before the first local header.
  if (!directory || directory->offset > directory->recordStart ||
      directory->recordStart - directory->offset != directory->size ||
      !DirectoryIsWhole(file.get(), static_cast<uint64_t>(size.QuadPart), *directory))
    return std::nullopt;
  return ZipEndRecord{directory->entries, directory->size};
}
