#include "install/archive/package_extract.h"

#include <windows.h>
#include <unzip.h>
#include <zlib.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "install/archive/entry_name.h"
#include "install/archive/zip_end_record.h"
#include "base/handles.h"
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
constexpr DWORD kBlockingReplace = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
// CreateDirectory allows a shorter path than the other file functions: room for an 8.3 name.
constexpr size_t kMaxFolderPath = MAX_PATH - 12 - 1;
constexpr size_t kMaxFilePath = MAX_PATH - 1;

struct ArchiveCloser {
  void operator()(void* archive) const { unzClose(archive); }
};
using UniqueArchive = std::unique_ptr<void, ArchiveCloser>;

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

struct Entry {
  EntryPath path;
  bool encrypted = false;
  uLong crc = 0;
  ZPOS64_T size = 0;
  FILETIME lastWrite{};  // UTC
  DWORD attributes = 0;
};

enum class Kind { kFile, kFolder };

bool HasFolderAt(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FindsFolder(const std::string& path) {
  WIN32_FIND_DATAA data{};
  base::UniqueFind find(FindFirstFileA(path.c_str(), &data));
  return find && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// targetFolder without one trailing "\" or "/", found by characters: in a double-byte code page
// the second byte of a character can be 0x5C and is no separator.
std::string WithoutTrailingSeparator(const std::string& folder) {
  size_t last = 0;
  for (size_t i = 0; i < folder.size(); i += (IsDBCSLeadByte(static_cast<BYTE>(folder[i])) ? 2 : 1)) last = i;
  if (!folder.empty() && last == folder.size() - 1 && (folder[last] == '\\' || folder[last] == '/'))
    return folder.substr(0, last);
  return folder;
}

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

// The entries as the central directory lists them; nothing when one cannot be read or is refused.
std::optional<std::vector<Entry>> ListedEntries(unzFile archive, ZPOS64_T count, const char* password) {
  std::vector<Entry> entries;
  for (ZPOS64_T i = 0; i < count; ++i) {
    if (i > 0 && unzGoToNextFile(archive) != UNZ_OK) return std::nullopt;
    unz_file_info64 info{};
    char name[kMaxEntryNameBytes + 1] = {};
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      return std::nullopt;
    // The stored length, not the buffer, says how long the name is: a longer one is refused, not cut.
    if (info.size_filename > kMaxEntryNameBytes) return std::nullopt;
    std::optional<EntryPath> path = CheckedEntryPath(std::string(name, info.size_filename), info.flag & kUtf8NameFlag);
    std::optional<FILETIME> time = UtcTimeOf(info.tmu_date);
    if (!path || !time) return std::nullopt;
    if (info.compression_method != kStored && info.compression_method != Z_DEFLATED) return std::nullopt;
    Entry entry;
    entry.encrypted = (info.flag & kEncryptedFlag) != 0;
    if (entry.encrypted && !password) return std::nullopt;
    // Stored data is its own size (plus the encryption header); anything else is left over, and
    // the reader would stop at the declared size without a word.
    if (info.compression_method == kStored &&
        info.compressed_size != info.uncompressed_size + (entry.encrypted ? kEncryptionHeaderBytes : 0))
      return std::nullopt;
    entry.path = std::move(*path);
    entry.crc = info.crc;
    entry.size = info.uncompressed_size;
    entry.lastWrite = *time;
    entry.attributes = info.external_fa & kSettableAttributes;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::wstring FoldedCase(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// One kind per path, compared without case as the file system does: no file twice, no file where
// a folder goes, here or already on disk, and every path short enough for the file functions.
bool HasSoundLayout(const std::vector<Entry>& entries, const std::string& target) {
  std::wstring wideTarget = base::FromAnsi(target);
  std::map<std::wstring, Kind> kinds;
  auto claim = [&](const EntryPath& path, size_t partCount, Kind kind) {
    EntryPath prefix;
    prefix.wideParts.assign(path.wideParts.begin(), path.wideParts.begin() + partCount);
    prefix.parts.assign(path.parts.begin(), path.parts.begin() + partCount);
    std::wstring relative = prefix.WideJoined();
    size_t limit = kind == Kind::kFolder ? kMaxFolderPath : kMaxFilePath;
    if (wideTarget.size() + relative.size() > limit) return false;
    auto [place, added] = kinds.emplace(FoldedCase(relative), kind);
    if (!added) return kind == Kind::kFolder && place->second == Kind::kFolder;
    DWORD existing = GetFileAttributesA((target + prefix.Joined()).c_str());
    if (existing == INVALID_FILE_ATTRIBUTES) return true;
    return ((existing & FILE_ATTRIBUTE_DIRECTORY) != 0) == (kind == Kind::kFolder);
  };
  for (const Entry& entry : entries) {
    size_t parts = entry.path.parts.size();
    for (size_t k = 1; k < parts; ++k)
      if (!claim(entry.path, k, Kind::kFolder)) return false;
    if (!claim(entry.path, parts, entry.path.isFolder ? Kind::kFolder : Kind::kFile)) return false;
  }
  return true;
}

bool FitsFreeSpace(const std::vector<Entry>& entries, const std::string& target) {
  ULONGLONG total = 0;
  for (const Entry& entry : entries) {
    if (entry.size > ~0ULL - total) return false;
    total += entry.size;
  }
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExA(target.c_str(), &available, nullptr, nullptr)) return false;
  return total <= available.QuadPart;
}

bool WriteAll(HANDLE file, const char* data, DWORD length) {
  DWORD written = 0;
  return WriteFile(file, data, length, &written, nullptr) && written == length;
}

// Reads the current entry to its end in chunks, handing each to output when there is one. True
// when it read without error and its data has the declared size and checksum; the zip reader
// alone does not tell, as it checks the checksum only of an entry read to its declared size.
bool StreamEntry(unzFile archive, const Entry& entry, const char* password, HANDLE output) {
  OpenEntry open(archive, entry.encrypted ? password : nullptr);
  if (!open) return false;
  char chunk[kChunkBytes];
  uLong crc = crc32(0, nullptr, 0);
  ZPOS64_T total = 0;
  while (true) {
    int read = unzReadCurrentFile(archive, chunk, sizeof chunk);
    if (read < 0) return false;
    if (read == 0) break;
    total += static_cast<ZPOS64_T>(read);
    if (total > entry.size) return false;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk), static_cast<uInt>(read));
    if (output != INVALID_HANDLE_VALUE && !WriteAll(output, chunk, static_cast<DWORD>(read))) return false;
  }
  return total == entry.size && crc == entry.crc;
}

bool AllDataSound(unzFile archive, const std::vector<Entry>& entries, const char* password) {
  if (unzGoToFirstFile(archive) != UNZ_OK) return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && unzGoToNextFile(archive) != UNZ_OK) return false;
    if (!StreamEntry(archive, entries[i], password, INVALID_HANDLE_VALUE)) return false;
  }
  return true;
}

// Creates the first partCount parts of path below target, one level at a time.
bool CreateFolders(const std::string& target, const EntryPath& path, size_t partCount) {
  std::string folder = target;
  for (size_t k = 0; k < partCount; ++k) {
    if (k > 0) folder += '\\';
    folder += path.parts[k];
    if (!CreateDirectoryA(folder.c_str(), nullptr) && !(GetLastError() == ERROR_ALREADY_EXISTS && HasFolderAt(folder)))
      return false;
  }
  return true;
}

void ApplyAttributes(const std::string& path, DWORD attributes) {
  if (attributes != 0) SetFileAttributesA(path.c_str(), attributes);
}

bool WriteFileEntry(unzFile archive, const Entry& entry, const std::string& path, const char* password) {
  // An earlier install may have left the file read-only, hidden or system; none of that may stop
  // the update from replacing it.
  DWORD existing = GetFileAttributesA(path.c_str());
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & kBlockingReplace))
    SetFileAttributesA(path.c_str(), existing & ~kBlockingReplace);

  base::UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return false;
  // The time goes on after the data, so that no write can move it again.
  if (!StreamEntry(archive, entry, password, file.get()) ||
      !SetFileTime(file.get(), nullptr, nullptr, &entry.lastWrite)) {
    file.reset();
    DeleteFileA(path.c_str());  // a half-written plug-in file would load as a broken one
    return false;
  }
  file.reset();
  ApplyAttributes(path, entry.attributes);
  return true;
}

bool WriteEntries(unzFile archive, const std::vector<Entry>& entries, const std::string& target,
                  const char* password) {
  if (unzGoToFirstFile(archive) != UNZ_OK) return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && unzGoToNextFile(archive) != UNZ_OK) return false;
    const Entry& entry = entries[i];
    size_t parts = entry.path.parts.size();
    if (!CreateFolders(target, entry.path, entry.path.isFolder ? parts : parts - 1)) return false;
    std::string path = target + entry.path.Joined();
    if (entry.path.isFolder)
      ApplyAttributes(path, entry.attributes);
    else if (!WriteFileEntry(archive, entry, path, password))
      return false;
  }
  return true;
}

}  // namespace

ExtractResult ExtractZipPackage(const std::string& archivePath, const std::string& targetFolder, const char* password) {
  std::string target = WithoutTrailingSeparator(targetFolder);
  if (target.empty() || target.find_first_of("*?") != std::string::npos || !FindsFolder(target))
    return {ExtractStatus::kTargetMissing, {}};
  target += '\\';

  std::optional<ZipEndRecord> end = WholeZipEndRecord(archivePath);
  if (!end) return {ExtractStatus::kNotWhole, {}};
  // The zip reader cannot open an archive that is only an end record: one without entries.
  if (end->entries == 0 && end->directorySize == 0) return {};

  UniqueArchive archive(unzOpen64(archivePath.c_str()));
  if (!archive) return {ExtractStatus::kNotWhole, {}};
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK) return {ExtractStatus::kNotWhole, {}};
  if (global.number_entry == 0) return {};

  std::optional<std::vector<Entry>> entries = ListedEntries(archive.get(), global.number_entry, password);
  if (!entries || !HasSoundLayout(*entries, target)) return {ExtractStatus::kNameRefused, {}};
  if (!FitsFreeSpace(*entries, target)) return {ExtractStatus::kNoSpace, {}};
  if (!AllDataSound(archive.get(), *entries, password)) return {ExtractStatus::kDamaged, {}};
  if (!WriteEntries(archive.get(), *entries, target, password)) return {ExtractStatus::kCannotWrite, {}};
  return {};
}
