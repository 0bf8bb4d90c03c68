#include "install/archive/package_extract.h"

#include <windows.h>
#include <unzip.h>
#include <zlib.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "install/archive/disk_view.h"
#include "install/archive/entry_name.h"
#include "install/archive/install_journal.h"
#include "install/archive/install_recovery.h"
#include "install/archive/install_suffixes.h"
#include "base/own_item.h"
#include "install/archive/staged_install.h"
#include "install/archive/zip_end_record.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/reached_path.h"
#include "base/text.h"

std::function<void(ExtractPoint)> extractPointReached;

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
// CreateDirectory allows a shorter path than the other file functions: room for an 8.3 name. A
// file's path must leave room for the suffix of its staged and kept-back copies.
constexpr size_t kMaxFolderPath = MAX_PATH - 12 - 1;
constexpr size_t kMaxFilePath = MAX_PATH - 1 - (sizeof kStagedSuffix - 1);
static_assert(sizeof kStagedSuffix == sizeof kKeptSuffix);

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
  std::wstring name;  // as stored, for messages
  bool encrypted = false;
  uLong crc = 0;
  ZPOS64_T size = 0;
  FILETIME lastWrite{};  // UTC
  DWORD attributes = 0;
};

enum class Kind { kFile, kFolder };

bool FindsFolder(const std::string& path) {
  WIN32_FIND_DATAA data{};
  base::UniqueFind find(FindFirstFileA(path.c_str(), &data));
  return find && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// targetFolder without one trailing "\" or "/".
std::string WithoutTrailingSeparator(const std::string& folder) {
  return base::EndsWithSeparator(folder) ? folder.substr(0, folder.size() - 1) : folder;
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

std::string PrefixOf(const EntryPath& path, size_t count) {
  std::string joined;
  for (size_t k = 0; k < count; ++k) joined += (k ? "\\" : "") + path.parts[k];
  return joined;
}

std::wstring WidePrefixOf(const EntryPath& path, size_t count) {
  std::wstring joined;
  for (size_t k = 0; k < count; ++k) joined += (k ? L"\\" : L"") + path.wideParts[k];
  return joined;
}

struct Listed {
  std::vector<Entry> entries;
  ExtractResult failure;
};

// The entries as the central directory lists them, or why one cannot be taken.
Listed ListedEntries(unzFile archive, ZPOS64_T count, const char* password) {
  Listed listed;
  for (ZPOS64_T i = 0; i < count; ++i) {
    if (i > 0 && unzGoToNextFile(archive) != UNZ_OK) return {{}, {ExtractStatus::kNotWhole, {}}};
    unz_file_info64 info{};
    char name[kMaxEntryNameBytes + 1] = {};
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      return {{}, {ExtractStatus::kNotWhole, {}}};
    Entry entry;
    std::string raw(name, std::min<size_t>(info.size_filename, kMaxEntryNameBytes));
    entry.name = (info.flag & kUtf8NameFlag) ? base::FromUtf8(raw) : base::FromAnsi(raw);
    // The stored length, not the buffer, says how long the name is: a longer one is refused, not cut.
    std::optional<EntryPath> path;
    if (info.size_filename <= kMaxEntryNameBytes) path = CheckedEntryPath(raw, info.flag & kUtf8NameFlag);
    if (!path) return {{}, {ExtractStatus::kNameRefused, entry.name}};
    std::optional<FILETIME> time = UtcTimeOf(info.tmu_date);
    entry.encrypted = (info.flag & kEncryptedFlag) != 0;
    bool readable = time && (info.compression_method == kStored || info.compression_method == Z_DEFLATED) &&
                    !(entry.encrypted && !password);
    // Stored data is its own size (plus the encryption header); anything else is left over, and
    // the reader would stop at the declared size without a word.
    if (info.compression_method == kStored &&
        info.compressed_size != info.uncompressed_size + (entry.encrypted ? kEncryptionHeaderBytes : 0))
      readable = false;
    if (!readable) return {{}, {ExtractStatus::kDamaged, entry.name}};
    entry.path = std::move(*path);
    entry.crc = info.crc;
    entry.size = info.uncompressed_size;
    entry.lastWrite = *time;
    entry.attributes = info.external_fa & kSettableAttributes;
    listed.entries.push_back(std::move(entry));
  }
  return listed;
}

// One kind per path, compared without case as the file system does: no file twice, no file where
// a folder goes, here or already on disk, no junction or link on the way, no name of an install's
// own staged or kept-back copies, and every path short enough for the file functions.
ExtractResult CheckedLayout(const std::vector<Entry>& entries, const std::string& target, DiskView& disk) {
  std::wstring wideTarget = base::FromAnsi(target);
  std::map<std::wstring, Kind> kinds;
  auto claim = [&](const Entry& entry, size_t partCount, Kind kind) -> ExtractResult {
    ExtractResult refused{ExtractStatus::kNameRefused, entry.name};
    std::wstring relative = WidePrefixOf(entry.path, partCount);
    size_t limit = kind == Kind::kFolder ? kMaxFolderPath : kMaxFilePath;
    if (wideTarget.size() + relative.size() > limit || IsInstallLeftover(entry.path.wideParts[partCount - 1]))
      return refused;
    auto [place, added] = kinds.emplace(FoldedCase(relative), kind);
    if (!added) return kind == Kind::kFolder && place->second == Kind::kFolder ? ExtractResult{} : refused;
    std::optional<DiskView::Item> existing = disk.At(entry.path, partCount);
    if (!existing) {
      std::string owner = disk.ShortNameOwner(entry.path, partCount);
      if (!owner.empty()) return {ExtractStatus::kShortNameClash, base::FromAnsi(owner)};
      return {};
    }
    if (existing->attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {ExtractStatus::kReparsePoint, wideTarget + relative};
    if (((existing->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != (kind == Kind::kFolder)) return refused;
    return {};
  };
  for (const Entry& entry : entries) {
    size_t parts = entry.path.parts.size();
    for (size_t k = 1; k <= parts; ++k) {
      Kind kind = k < parts || entry.path.isFolder ? Kind::kFolder : Kind::kFile;
      if (ExtractResult claimed = claim(entry, k, kind); !claimed) return claimed;
    }
  }
  return {};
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

enum class Streamed { kSound, kDamaged, kWriteFailed };

// Reads the current entry to its end in chunks into output. Sound when it read without error and
// its data has the declared size and checksum; the zip reader alone does not tell, as it checks the
// checksum only of an entry read to its declared size.
Streamed StreamEntry(unzFile archive, const Entry& entry, const char* password, HANDLE output) {
  OpenEntry open(archive, entry.encrypted ? password : nullptr);
  if (!open) return Streamed::kDamaged;
  char chunk[kChunkBytes];
  uLong crc = crc32(0, nullptr, 0);
  ZPOS64_T total = 0;
  while (true) {
    int read = unzReadCurrentFile(archive, chunk, sizeof chunk);
    if (read < 0) return Streamed::kDamaged;
    if (read == 0) break;
    total += static_cast<ZPOS64_T>(read);
    if (total > entry.size) return Streamed::kDamaged;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk), static_cast<uInt>(read));
    DWORD written = 0;
    if (!WriteFile(output, chunk, static_cast<DWORD>(read), &written, nullptr) || written != static_cast<DWORD>(read))
      return Streamed::kWriteFailed;
  }
  return total == entry.size && crc == entry.crc ? Streamed::kSound : Streamed::kDamaged;
}

ExtractResult CannotWrite(const std::string& path) {
  DWORD error = GetLastError();
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return {ExtractStatus::kNoSpace, {}};
  return {ExtractStatus::kCannotWrite, base::FromAnsi(path)};
}

// A file the install could not create at path: it led elsewhere, or could not be written.
ExtractResult NotCreated(const base::CheckedOpen& created, const std::string& path) {
  if (created.elsewhere) return {ExtractStatus::kReparsePoint, base::FromAnsi(path)};
  SetLastError(created.error);
  return CannotWrite(path);
}

EntryPath WithSuffix(EntryPath path, const char* suffix) {
  path.parts.back() += suffix;
  path.wideParts.back() += base::FromAnsi(suffix);
  return path;
}

// Copies of this package's files that an install without a record left (an earlier version of
// this program). A kept-back copy whose file is missing is the only copy: it is put back. One
// whose file is there is an older copy that the coming commit replaces; it is made writable so
// that it can be. Nothing else is touched, whatever its name. True when something changed.
bool SettleUnrecordedCopies(const base::ResolvedFolder& root, const std::vector<Entry>& entries,
                            const std::string& target, DiskView& disk, ExtractResult& failure) {
  bool changed = false;
  for (const Entry& entry : entries) {
    if (entry.path.isFolder) continue;
    const size_t parts = entry.path.parts.size();
    std::optional<DiskView::Item> kept = disk.At(WithSuffix(entry.path, kKeptSuffix), parts);
    if (!kept || (kept->attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const std::string path = target + entry.path.Joined();
    // Through its checked handle: a kept-back name that is a link is no copy, and neither it nor
    // what it leads to is changed.
    base::CheckedOpen copy = base::OpenOwnToMove(root, path + kKeptSuffix, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (copy.elsewhere) {
      failure = {ExtractStatus::kReparsePoint, base::FromAnsi(path + kKeptSuffix)};
      return changed;
    }
    if (disk.At(entry.path, parts)) {
      if (copy && (kept->attributes & FILE_ATTRIBUTE_READONLY)) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = kept->attributes & ~FILE_ATTRIBUTE_READONLY;
        if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(copy.handle.get(), FileBasicInfo, &basic, sizeof basic);
      }
      continue;
    }
    if (!copy || !base::RenameTo(copy.handle.get(), path, false)) {
      failure = {ExtractStatus::kRestoreIncomplete, base::FromAnsi(path)};
      return changed;
    }
    changed = true;
  }
  return changed;
}

// The package's own folder, written whole as a fresh sibling and swapped in: each file one new name
// in a folder that only grows, where the per-file way costs three new names in a folder that
// holds them all. What the package does not name there is carried over.
struct SwapPlan {
  std::string folder;  // the top-level folder, as the package names it
  bool hadEarlier = false;
  std::vector<std::string> earlierFiles, earlierFolders;  // relative to folder
  struct Carried {
    std::string path;  // relative to folder
    uint64_t size = 0;
    uint32_t crc = 0;
  };
  std::vector<Carried> carried;
};

bool IsUnder(const Entry& entry, const std::wstring& foldedFolder) {
  return (entry.path.parts.size() > 1 || entry.path.isFolder) && FoldedCase(entry.path.wideParts[0]) == foldedFolder;
}

std::optional<uint32_t> CrcOfFile(const std::string& path, uint64_t& size) {
  base::UniqueFile input(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!input) return std::nullopt;
  uLong crc = crc32(0, nullptr, 0);
  size = 0;
  char chunk[kChunkBytes];
  DWORD read = 0;
  while (ReadFile(input.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk), read);
    size += read;
  }
  return static_cast<uint32_t>(crc);
}

// The earlier tree of folder: false when it holds a junction or link (the per-file way then
// leaves what it does not name alone), or a path that its kept-back name would make too long.
bool ListEarlierTree(const std::string& root, const std::string& relative, SwapPlan& plan) {
  WIN32_FIND_DATAA data{};
  base::UniqueFind find(FindFirstFileA((root + relative + "*").c_str(), &data));
  if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_NO_MORE_FILES;
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    std::string path = relative + name;
    if (root.size() + path.size() + (sizeof kKeptSuffix - 1) > kMaxFilePath) return false;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      plan.earlierFolders.push_back(path);
      if (!ListEarlierTree(root, path + "\\", plan)) return false;
    } else {
      plan.earlierFiles.push_back(path);
    }
  } while (FindNextFileA(find.get(), &data));
  return true;
}

// The swap applies when every entry below the top lies in one folder that is absent or a real
// folder, with its two sibling names free and no link anywhere in it.
std::optional<SwapPlan> PlannedSwap(const std::vector<Entry>& entries, const std::string& target, DiskView& disk) {
  const Entry* first = nullptr;
  for (const Entry& entry : entries)
    if (entry.path.parts.size() > 1 || entry.path.isFolder) {
      first = &entry;
      break;
    }
  if (!first) return std::nullopt;
  const std::wstring folded = FoldedCase(first->path.wideParts[0]);
  for (const Entry& entry : entries)
    if ((entry.path.parts.size() > 1 || entry.path.isFolder) && !IsUnder(entry, folded)) return std::nullopt;
  EntryPath top;
  top.parts = {first->path.parts[0]};
  top.wideParts = {first->path.wideParts[0]};
  if (disk.At(WithSuffix(top, kStagedSuffix), 1) || disk.At(WithSuffix(top, kKeptSuffix), 1)) return std::nullopt;
  SwapPlan plan;
  plan.folder = top.parts[0];
  std::optional<DiskView::Item> earlier = disk.At(top, 1);
  plan.hadEarlier = earlier.has_value();
  if (plan.hadEarlier && !disk.HasFolder(top, 1)) return std::nullopt;
  const std::string root = target + plan.folder + "\\";
  if (plan.hadEarlier && !ListEarlierTree(root, "", plan)) return std::nullopt;

  std::set<std::wstring> named;
  for (const Entry& entry : entries)
    if (!entry.path.isFolder && entry.path.parts.size() > 1) named.insert(FoldedCase(entry.path.WideJoined()));
  for (const std::string& file : plan.earlierFiles) {
    if (named.count(FoldedCase(base::FromAnsi(plan.folder + "\\" + file)))) continue;
    SwapPlan::Carried carried{file};
    std::optional<uint32_t> crc = CrcOfFile(root + file, carried.size);
    if (!crc) return std::nullopt;  // unreadable: the per-file way leaves it where it is
    carried.crc = *crc;
    plan.carried.push_back(std::move(carried));
  }
  return plan;
}

std::string SwapStagedRoot(const std::string& target, const SwapPlan& plan) {
  return target + plan.folder + kStagedSuffix;
}

// The folders of the fresh sibling, parents first: the package's, the earlier tree's (empty ones
// stay), and those of carried files (all among the earlier tree's).
std::vector<std::string> SiblingFolders(const std::vector<Entry>& entries, const SwapPlan& plan) {
  std::vector<std::string> folders{plan.folder + kStagedSuffix};
  std::set<std::wstring> seen;
  auto add = [&](const std::string& relative) {
    if (seen.insert(FoldedCase(base::FromAnsi(relative))).second) folders.push_back(plan.folder + kStagedSuffix + "\\" + relative);
  };
  for (const std::string& folder : plan.earlierFolders) add(folder);
  for (const Entry& entry : entries) {
    size_t parts = entry.path.parts.size();
    if (parts < 2 && !entry.path.isFolder) continue;
    std::string relative;
    const size_t end = entry.path.isFolder ? parts : parts - 1;
    for (size_t k = 1; k < end; ++k) {
      relative += (k > 1 ? "\\" : "") + entry.path.parts[k];
      add(relative);
    }
  }
  return folders;
}

// Writes every entry beside its place, each checked while it is written.
ExtractResult StageEntries(unzFile archive, const std::vector<Entry>& entries, const std::string& target,
                           const char* password, DiskView& disk, const SwapPlan* swap, StagedInstall& install) {
  std::set<std::wstring> created;
  if (unzGoToFirstFile(archive) != UNZ_OK) return {ExtractStatus::kNotWhole, {}};
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && unzGoToNextFile(archive) != UNZ_OK) return {ExtractStatus::kNotWhole, {}};
    const Entry& entry = entries[i];
    size_t parts = entry.path.parts.size();
    const bool swapped = swap && (parts > 1 || entry.path.isFolder);  // its folders are made already
    for (size_t k = 1; !swapped && k <= (entry.path.isFolder ? parts : parts - 1); ++k) {
      if (disk.HasFolder(entry.path, k) || !created.insert(FoldedCase(WidePrefixOf(entry.path, k))).second) continue;
      std::string folder = target + PrefixOf(entry.path, k);
      if (!install.CreateFolder(folder)) return CannotWrite(folder);
    }
    if (entry.path.isFolder) continue;

    std::string path = target + entry.path.Joined();
    std::optional<DiskView::Item> existing = swapped ? std::nullopt : disk.At(entry.path, parts);
    if (swapped) path = SwapStagedRoot(target, *swap) + path.substr(target.size() + swap->folder.size());
    std::string at = path;
    base::CheckedOpen created = swapped ? install.StageFinal(path)
                                  : install.Stage(path, existing.has_value(), existing ? existing->attributes : 0, at);
    if (!created) return NotCreated(created, at);
    base::UniqueFile file = std::move(created.handle);
    switch (StreamEntry(archive, entry, password, file.get())) {
      case Streamed::kSound:
        break;
      case Streamed::kDamaged:
        install.Abandon(std::move(file));
        return {ExtractStatus::kDamaged, entry.name};
      case Streamed::kWriteFailed: {
        ExtractResult failed = CannotWrite(path);
        install.Abandon(std::move(file));
        return failed;
      }
    }
    if (!install.Staged(std::move(file), entry.lastWrite, entry.attributes)) return CannotWrite(path);
  }
  return {};
}

// What the install is about to do, for its record: the folders it creates (as StageEntries
// creates them) and every file.
InstallJournal PlannedChanges(const std::vector<Entry>& entries, DiskView& disk, const SwapPlan* swap) {
  InstallJournal journal;
  if (swap) {
    journal.swapFolder = swap->folder;
    journal.swapHadEarlier = swap->hadEarlier;
    journal.earlierFiles = swap->earlierFiles;
    journal.earlierFolders = swap->earlierFolders;
    journal.createdFolders = SiblingFolders(entries, *swap);
    for (const SwapPlan::Carried& carried : swap->carried) {
      JournalFile file{swap->folder + "\\" + carried.path, false, carried.size, carried.crc};
      file.swapped = true;
      journal.files.push_back(file);
    }
  }
  std::set<std::wstring> created;
  for (const Entry& entry : entries) {
    size_t parts = entry.path.parts.size();
    if (swap && (parts > 1 || entry.path.isFolder)) {
      if (entry.path.isFolder) continue;
      JournalFile file{entry.path.Joined(), false, entry.size, static_cast<uint32_t>(entry.crc)};
      file.swapped = true;
      journal.files.push_back(file);
      continue;
    }
    for (size_t k = 1; k <= (entry.path.isFolder ? parts : parts - 1); ++k) {
      if (disk.HasFolder(entry.path, k) || !created.insert(FoldedCase(WidePrefixOf(entry.path, k))).second) continue;
      journal.createdFolders.push_back(PrefixOf(entry.path, k));
    }
    if (entry.path.isFolder) continue;
    journal.files.push_back({entry.path.Joined(), disk.At(entry.path, parts).has_value(), entry.size,
                             static_cast<uint32_t>(entry.crc)});
  }
  return journal;
}

// Copies what the package does not name from the earlier tree into the fresh sibling, with its
// time and attributes; a file that changed since it was recorded fails the install.
ExtractResult CarryOver(const std::string& target, const SwapPlan& swap, StagedInstall& install) {
  for (const SwapPlan::Carried& carried : swap.carried) {
    const std::string from = target + swap.folder + "\\" + carried.path;
    const std::string to = SwapStagedRoot(target, swap) + "\\" + carried.path;
    base::UniqueFile input(CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    FILE_BASIC_INFO basic{};
    if (!input || !GetFileInformationByHandleEx(input.get(), FileBasicInfo, &basic, sizeof basic))
      return CannotWrite(from);
    base::CheckedOpen created = install.StageFinal(to);
    if (!created) return NotCreated(created, to);
    base::UniqueFile output = std::move(created.handle);
    uLong crc = crc32(0, nullptr, 0);
    uint64_t size = 0;
    char chunk[kChunkBytes];
    DWORD read = 0, written = 0;
    while (ReadFile(input.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) {
      crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk), read);
      size += read;
      if (!WriteFile(output.get(), chunk, read, &written, nullptr) || written != read) {
        ExtractResult failed = CannotWrite(to);
        install.Abandon(std::move(output));
        return failed;
      }
    }
    if (size != carried.size || crc != carried.crc) {
      install.Abandon(std::move(output));
      return {ExtractStatus::kCannotWrite, base::FromAnsi(from)};
    }
    FILETIME lastWrite{basic.LastWriteTime.LowPart, static_cast<DWORD>(basic.LastWriteTime.HighPart)};
    if (!install.Staged(std::move(output), lastWrite, basic.FileAttributes & kSettableAttributes)) return CannotWrite(to);
  }
  return {};
}

}  // namespace

ExtractResult ExtractZipPackage(const std::string& archivePath, const std::string& targetFolder, const char* password,
                                std::function<void()>* leftToDo) {
  std::string target = WithoutTrailingSeparator(targetFolder);
  if (target.empty() || target.find_first_of("*?") != std::string::npos || !FindsFolder(target))
    return {ExtractStatus::kTargetMissing, base::FromAnsi(target)};
  // Resolved once, links and junctions at or above it followed: every file the install then
  // creates, moves or deletes must reach its own path below the folder as it is now.
  std::optional<base::ResolvedFolder> root = base::ResolvedFolder::Resolve(base::FromAnsi(target));
  if (!root) return {ExtractStatus::kTargetMissing, base::FromAnsi(target)};
  target += '\\';
  // One writer per folder at a time; an install that stopped here before is finished or undone
  // first, before anything of this one is looked at.
  std::lock_guard<std::recursive_mutex> hold(PluginWritesLock());
  if (RecoveryResult recovered = RecoverInterruptedInstall(target); recovered.status == RecoveryStatus::kIncomplete)
    return {ExtractStatus::kRestoreIncomplete, recovered.subject};

  std::optional<ZipEndRecord> end = WholeZipEndRecord(archivePath);
  if (!end) return {ExtractStatus::kNotWhole, {}};
  // The zip reader cannot open an archive that is only an end record: one without entries.
  if (end->entries == 0) return {};

  UniqueArchive archive(unzOpen64(archivePath.c_str()));
  if (!archive) return {ExtractStatus::kNotWhole, {}};
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK || global.number_entry != end->entries)
    return {ExtractStatus::kNotWhole, {}};

  Listed listed = ListedEntries(archive.get(), global.number_entry, password);
  if (!listed.failure) return listed.failure;
  const std::vector<Entry>& entries = listed.entries;
  auto disk = std::make_unique<DiskView>(target);
  if (ExtractResult layout = CheckedLayout(entries, target, *disk); !layout) return layout;
  if (!FitsFreeSpace(entries, target)) return {ExtractStatus::kNoSpace, {}};

  ExtractResult unsettled;
  if (SettleUnrecordedCopies(*root, entries, target, *disk, unsettled)) disk = std::make_unique<DiskView>(target);
  if (!unsettled) return unsettled;
  std::optional<SwapPlan> swap = PlannedSwap(entries, target, *disk);
  const SwapPlan* swapped = swap ? &*swap : nullptr;
  if (extractPointReached) extractPointReached(ExtractPoint::kLayoutChecked);
  StagedInstall install(*root, target);
  if (!install.Begin(PlannedChanges(entries, *disk, swapped))) {
    if (GetLastError() == base::kLeadsElsewhere) return {ExtractStatus::kReparsePoint, base::FromAnsi(JournalPath(target))};
    return CannotWrite(JournalPath(target));
  }
  if (swapped)
    for (const std::string& folder : SiblingFolders(entries, *swap))
      if (!install.CreateFolder(target + folder)) return install.Undo(CannotWrite(target + folder));
  if (ExtractResult staged = StageEntries(archive.get(), entries, target, password, *disk, swapped, install); !staged)
    return install.Undo(staged);
  if (swapped)
    if (ExtractResult carried = CarryOver(target, *swap, install); !carried) return install.Undo(carried);
  if (extractPointReached) extractPointReached(ExtractPoint::kAllStaged);
  if (ExtractResult committed = install.Commit(leftToDo); !committed) return committed;
  // Folder attributes last: until every file was in place an existing folder had to stay as it was.
  for (const Entry& entry : entries)
    if (entry.path.isFolder && entry.attributes != 0)
      SetFileAttributesA((target + entry.path.Joined()).c_str(), entry.attributes);
  return {};
}
