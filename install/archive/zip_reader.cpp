#include "install/archive/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <optional>

#include "base/text.h"

namespace {

constexpr unsigned kChunkBytes = 8192;
constexpr uLong kEncryptedFlag = 0x0001;
constexpr uLong kUtf8NameFlag = 0x0800;
constexpr uLong kStored = 0;
constexpr ZPOS64_T kEncryptionHeaderBytes = 12;
// The attributes a file system lets a program set; the high half of an archive's external
// attributes is a Unix mode when the archive was made there, which Windows must not take as flags.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY |
                                      FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Closes the archive's current entry when it goes; the checksum verdict of closing is not
// needed, the data is checked while it is read.
class OpenEntry {
 public:
  OpenEntry(unzFile archive, const char* password)
      : archive_(archive), open_(unzOpenCurrentFilePassword(archive, password) == UNZ_OK) {}
  OpenEntry(const OpenEntry&) = delete;
  OpenEntry& operator=(const OpenEntry&) = delete;
  ~OpenEntry() {
    if (open_) unzCloseCurrentFile(archive_);
  }
  explicit operator bool() const { return open_; }

 private:
  unzFile archive_;
  bool open_;
};

// The entry's DOS date and time, local time, as UTC file time; nothing for a date that is none.
std::optional<FILETIME> UtcTimeOf(const tm_unz& date) {
  if (date.tm_mon < 0 || date.tm_mon > 11 || date.tm_mday < 1 || date.tm_hour > 23 || date.tm_min > 59 ||
      date.tm_sec > 59)
    return std::nullopt;
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(date.tm_year);
  local.wMonth = static_cast<WORD>(date.tm_mon + 1);
  local.wDay = static_cast<WORD>(date.tm_mday);
  local.wHour = static_cast<WORD>(date.tm_hour);
  local.wMinute = static_cast<WORD>(date.tm_min);
  local.wSecond = static_cast<WORD>(date.tm_sec);
  FILETIME localTime{}, utc{};
  if (!SystemTimeToFileTime(&local, &localTime) || !LocalFileTimeToFileTime(&localTime, &utc)) return std::nullopt;
  return utc;
}

}  // namespace

ExtractResult ListPackageEntries(unzFile archive, ZPOS64_T count, const char* password,
                                 std::vector<PackageEntry>& entries) {
  entries.clear();
  for (ZPOS64_T i = 0; i < count; ++i) {
    if (i > 0 && unzGoToNextFile(archive) != UNZ_OK) return {ExtractStatus::kNotWhole, {}};
    unz_file_info64 info{};
    char name[kMaxEntryNameBytes + 1] = {};
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      return {ExtractStatus::kNotWhole, {}};
    PackageEntry entry;
    std::string raw(name, std::min<size_t>(info.size_filename, kMaxEntryNameBytes));
    entry.name = (info.flag & kUtf8NameFlag) ? base::FromUtf8(raw) : base::FromAnsi(raw);
    // The stored length, not the buffer, says how long the name is: a longer one is refused, not cut.
    std::optional<EntryPath> path;
    if (info.size_filename <= kMaxEntryNameBytes) path = CheckedEntryPath(raw, info.flag & kUtf8NameFlag);
    if (!path) return {ExtractStatus::kNameRefused, entry.name};
    std::optional<FILETIME> time = UtcTimeOf(info.tmu_date);
    entry.encrypted = (info.flag & kEncryptedFlag) != 0;
    bool readable = time && (info.compression_method == kStored || info.compression_method == Z_DEFLATED) &&
                    !(entry.encrypted && !password);
    // Stored data is its own size (plus the encryption header); anything else is left over, and
    // the reader would stop at the declared size without a word.
    if (info.compression_method == kStored &&
        info.compressed_size != info.uncompressed_size + (entry.encrypted ? kEncryptionHeaderBytes : 0))
      readable = false;
    if (!readable) return {ExtractStatus::kDamaged, entry.name};
    entry.path = std::move(*path);
    entry.crc = info.crc;
    entry.size = info.uncompressed_size;
    entry.lastWrite = *time;
    entry.attributes = info.external_fa & kSettableAttributes;
    entries.push_back(std::move(entry));
  }
  return {};
}

Streamed StreamEntry(unzFile archive, const PackageEntry& entry, const char* password, HANDLE output,
                     std::vector<char>& buffer) {
  OpenEntry open(archive, entry.encrypted ? password : nullptr);
  if (!open) return Streamed::kDamaged;
  // Read a chunk at a time, written a few chunks at a time: under Wine each write is a call to the
  // server, and most of a package's files fit in one.
  if (buffer.size() < kStreamBufferBytes) buffer.resize(kStreamBufferBytes);
  size_t filled = 0;
  auto flush = [&] {
    DWORD written = 0;
    const bool whole = filled == 0 || (WriteFile(output, buffer.data(), static_cast<DWORD>(filled), &written, nullptr) &&
                                       written == filled);
    filled = 0;
    return whole;
  };
  uLong crc = crc32(0, nullptr, 0);
  ZPOS64_T total = 0;
  while (true) {
    if (buffer.size() - filled < kChunkBytes && !flush()) return Streamed::kWriteFailed;
    char* chunk = buffer.data() + filled;
    int read = unzReadCurrentFile(archive, chunk, kChunkBytes);
    if (read < 0) return Streamed::kDamaged;
    if (read == 0) break;
    total += static_cast<ZPOS64_T>(read);
    if (total > entry.size) return Streamed::kDamaged;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk), static_cast<uInt>(read));
    filled += static_cast<size_t>(read);
  }
  if (!flush()) return Streamed::kWriteFailed;
  return total == entry.size && crc == entry.crc ? Streamed::kSound : Streamed::kDamaged;
}

