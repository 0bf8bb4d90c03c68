#include "install/archive/install_recovery.h"

#include <windows.h>
#include <zlib.h>

#include <map>
#include <optional>

#include "base/handles.h"
#include "base/paths.h"
#include "base/text.h"
#include "install/archive/disk_view.h"
#include "install/archive/file_steps.h"
#include "install/archive/install_suffixes.h"
#include "base/own_item.h"

namespace {

struct Found {
  DWORD attributes = 0;
  uint64_t size = 0;
};

// What the folders of the record's files hold, each listed once: under Wine a look-up by path
// scans the folder, and a recovery after a large update looks at three names per file.
class Listings {
 public:
  std::optional<Found> At(const std::string& path) {
    std::wstring wide = base::FromAnsi(path);
    size_t slash = wide.rfind(L'\\');
    if (slash == std::wstring::npos) return std::nullopt;
    const auto& items = Of(wide.substr(0, slash + 1));
    auto item = items.find(FoldedCase(wide.substr(slash + 1)));
    if (item == items.end()) return std::nullopt;
    return item->second;
  }

 private:
  const std::map<std::wstring, Found>& Of(const std::wstring& folder) {
    auto [listing, added] = folders_.try_emplace(FoldedCase(folder));
    if (!added) return listing->second;
    WIN32_FIND_DATAW data{};
    base::UniqueFind find(FindFirstFileW((folder + L"*").c_str(), &data));
    if (find) {
      do {
        uint64_t size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        listing->second[FoldedCase(data.cFileName)] = Found{data.dwFileAttributes, size};
      } while (FindNextFileW(find.get(), &data));
    }
    return listing->second;
  }

  std::map<std::wstring, std::map<std::wstring, Found>> folders_;
};

bool IsFile(const std::optional<Found>& found) {
  return found && !(found->attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// The file has the size and the checksum that the record gives its new version.
bool IsWholeNew(const std::string& path, const JournalFile& file) {
  base::UniqueFile input;
  bool opened = Retried(FileStep::kOpenToMove, path, [&] {
    input.reset(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return static_cast<bool>(input);
  });
  if (!opened) return false;
  uLong crc = crc32(0, nullptr, 0);
  uint64_t total = 0;
  char chunk[8192];
  DWORD read = 0;
  while (ReadFile(input.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) {
    total += read;
    if (total > file.size) return false;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk), read);
  }
  return total == file.size && crc == file.crc;
}

// Shared as a delete or a rename by name would share: only the check decides what is acted on.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Gone, also when it was not there, or left alone when the name leads elsewhere: then it is no copy
// of the install's. A read-only copy is made writable first.
bool RemoveCopy(const base::ResolvedFolder& root, const std::string& path, DWORD attributes) {
  return Retried(FileStep::kRemove, path, [&] {
    base::CheckedOpen copy = base::OpenOwnToMove(root, path, kShareAll);
    if (copy.elsewhere) return true;
    if (!copy) {
      SetLastError(copy.error);
      return copy.error == ERROR_FILE_NOT_FOUND || copy.error == ERROR_PATH_NOT_FOUND;
    }
    return base::DeleteOnClose(copy.handle.get(), attributes);
  });
}

// The name opens and reaches another file than its own; one that cannot be opened now is left to
// the step that follows, which waits out a brief hold.
bool LeadsElsewhere(const base::ResolvedFolder& root, const std::string& path) {
  return base::OpenOwnToMove(root, path, kShareAll).elsewhere;
}

// Renames the item at from to to, through its handle once it is checked to be its own.
bool MoveOwn(const base::ResolvedFolder& root, const std::string& from, const std::string& to) {
  base::CheckedOpen item = base::OpenOwnToMove(root, from, kShareAll);
  if (!item) {
    SetLastError(item.error);
    return false;
  }
  return base::RenameTo(item.handle.get(), to, false);
}

bool PutBack(const base::ResolvedFolder& root, const std::string& kept, const std::string& path) {
  return Retried(FileStep::kPutBack, path, [&] { return MoveOwn(root, kept, path); });
}

std::string WithSeparator(const std::string& folder) {
  return base::EndsWithSeparator(folder) ? folder : folder + '\\';
}

class Outcome {
 public:
  explicit Outcome(RecoveryStatus done) : result_{done, {}} {}
  // An earlier file is not back.
  void Failed(const std::string& path) {
    if (result_.status != RecoveryStatus::kIncomplete) result_ = {RecoveryStatus::kIncomplete, base::FromAnsi(path)};
  }
  // A copy beside a whole file stays for now: the version is whole, the next start tries again.
  void Left() { left_ = true; }
  // The record goes only when the folder is one version whole with nothing of the install beside it.
  RecoveryResult Ended(const std::string& folder) {
    if (result_.status != RecoveryStatus::kIncomplete && !left_ && !RemoveJournal(folder)) Left();
    return result_;
  }

 private:
  RecoveryResult result_;
  bool left_ = false;
};

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string SwapStaged(const std::string& folder, const InstallJournal& journal) {
  return folder + journal.swapFolder + kStagedSuffix;
}
std::string SwapKept(const std::string& folder, const InstallJournal& journal) {
  return folder + journal.swapFolder + kKeptSuffix;
}
// Where a swapped file is while its folder's fresh sibling waits.
std::string StagedSwapPath(const std::string& folder, const InstallJournal& journal, const JournalFile& file) {
  return SwapStaged(folder, journal) + file.path.substr(journal.swapFolder.size());
}

// Every new file is in place and whole: only the copies beside them are left to go.
bool NewVersionWhole(const std::string& folder, const InstallJournal& journal, Listings& disk) {
  if (!journal.swapFolder.empty() && IsFolder(SwapStaged(folder, journal))) return false;
  for (const JournalFile& file : journal.files) {
    std::optional<Found> found = disk.At(folder + file.path);
    if (!IsFile(found) || found->size != file.size) return false;
  }
  for (const JournalFile& file : journal.files)
    if (!IsWholeNew(folder + file.path, file)) return false;
  return true;
}

// The earlier tree of a swapped folder, from the record: nothing else in it is deleted.
void RemoveEarlierTree(const base::ResolvedFolder& root, const std::string& folder, const InstallJournal& journal,
                       Listings& disk, Outcome& outcome) {
  const std::string kept = SwapKept(folder, journal);
  if (journal.swapFolder.empty() || !IsFolder(kept)) return;
  for (const std::string& earlier : journal.earlierFiles) {
    std::string path = kept + "\\" + earlier;
    std::optional<Found> found = disk.At(path);
    if (IsFile(found) && !RemoveCopy(root, path, found->attributes)) outcome.Left();
  }
  for (auto earlier = journal.earlierFolders.rbegin(); earlier != journal.earlierFolders.rend(); ++earlier)
    RemoveDirectoryA((kept + "\\" + *earlier).c_str());
  if (!RemoveDirectoryA(kept.c_str())) outcome.Left();
}

RecoveryResult KeepNew(const base::ResolvedFolder& root, const std::string& folder, const InstallJournal& journal,
                       Listings& disk) {
  Outcome outcome(RecoveryStatus::kKeptNew);
  RemoveEarlierTree(root, folder, journal, disk, outcome);
  for (const JournalFile& file : journal.files) {
    if (file.swapped) continue;
    for (const char* suffix : {kStagedSuffix, kKeptSuffix}) {
      std::string copy = folder + file.path + suffix;
      std::optional<Found> found = disk.At(copy);
      if (IsFile(found) && !RemoveCopy(root, copy, found->attributes)) outcome.Left();
    }
  }
  return outcome.Ended(folder);
}

// The swapped folder back as it was: the fresh sibling's files go, and when the two had swapped,
// the earlier tree comes back to its name.
void UndoSwap(const base::ResolvedFolder& root, const std::string& folder, const InstallJournal& journal,
              Listings& disk, Outcome& outcome) {
  const std::string final = folder + journal.swapFolder, staged = SwapStaged(folder, journal),
                    kept = SwapKept(folder, journal);
  const bool keptThere = IsFolder(kept);
  if (IsFolder(staged)) {
    // Not swapped, or only the earlier tree went aside: the sibling's files go, its folders with
    // the others the install created.
    for (const JournalFile& file : journal.files) {
      if (!file.swapped) continue;
      std::string path = StagedSwapPath(folder, journal, file);
      std::optional<Found> found = disk.At(path);
      if (IsFile(found)) RemoveCopy(root, path, found->attributes);
    }
  } else if (IsFolder(final) && (keptThere || !journal.swapHadEarlier)) {
    for (const JournalFile& file : journal.files) {
      std::optional<Found> found = file.swapped ? disk.At(folder + file.path) : std::nullopt;
      if (IsFile(found) && !RemoveCopy(root, folder + file.path, found->attributes)) outcome.Failed(folder + file.path);
    }
    const std::string stagedName = journal.swapFolder + kStagedSuffix;
    for (auto created = journal.createdFolders.rbegin(); created != journal.createdFolders.rend(); ++created)
      if (created->rfind(stagedName + "\\", 0) == 0)
        RemoveDirectoryA((final + created->substr(stagedName.size())).c_str());
    // Anything else in it is not the install's: the folder stays, and so does the earlier one aside.
    if (!RemoveDirectoryA(final.c_str())) {
      outcome.Failed(final);
      return;
    }
  }
  if (keptThere && !IsFolder(final) &&
      !Retried(FileStep::kFolderSwap, kept, [&] { return MoveOwn(root, kept, final); }))
    outcome.Failed(final);
}

RecoveryResult Undo(const base::ResolvedFolder& root, const std::string& folder, const InstallJournal& journal,
                    Listings& disk) {
  Outcome outcome(RecoveryStatus::kRestored);
  if (!journal.swapFolder.empty()) UndoSwap(root, folder, journal, disk, outcome);
  for (auto file = journal.files.rbegin(); file != journal.files.rend(); ++file) {
    if (file->swapped) continue;
    const std::string path = folder + file->path, staged = path + kStagedSuffix, kept = path + kKeptSuffix;
    std::optional<Found> stagedFound = disk.At(staged), keptFound = disk.At(kept), placed = disk.At(path);
    // A staged copy that cannot go is no loss: the next install of the package takes its name over.
    if (IsFile(stagedFound)) RemoveCopy(root, staged, stagedFound->attributes);
    // Only the install's own new file is removed from a final name: one of the recorded size.
    const bool ours = IsFile(placed) && placed->size == file->size;
    if (IsFile(keptFound) && LeadsElsewhere(root, kept)) {
      // A link under the kept-back name is no earlier file: nothing of this file is touched.
      outcome.Failed(kept);
    } else if (IsFile(keptFound)) {
      if (placed && (!ours || !RemoveCopy(root, path, placed->attributes)))
        outcome.Failed(path);
      else if (!PutBack(root, kept, path))
        outcome.Failed(path);
    } else if (!file->replaces && ours && !RemoveCopy(root, path, placed->attributes)) {
      outcome.Failed(path);
    }
  }
  // Deepest first; a folder that holds something else stays.
  for (auto created = journal.createdFolders.rbegin(); created != journal.createdFolders.rend(); ++created)
    RemoveDirectoryA((folder + *created).c_str());
  return outcome.Ended(folder);
}

}  // namespace

std::recursive_mutex& PluginWritesLock() {
  static std::recursive_mutex lock;
  return lock;
}

RecoveryResult RecoverInterruptedInstall(const std::string& folderPath) {
  std::lock_guard<std::recursive_mutex> hold(PluginWritesLock());
  const std::string folder = WithSeparator(folderPath);
  InstallJournal journal;
  switch (ReadJournal(folder, journal)) {
    case JournalState::kNone:
      return {};
    case JournalState::kBlocked:
      return {RecoveryStatus::kIncomplete, base::FromAnsi(JournalPath(folder))};
    case JournalState::kUnread:
      // Cut short while it was written, so before the install's first change.
      return Outcome(RecoveryStatus::kRestored).Ended(folder);
    case JournalState::kWhole:
      break;
  }
  std::optional<base::ResolvedFolder> root = base::ResolvedFolder::Resolve(base::FromAnsi(folder));
  if (!root) return {RecoveryStatus::kIncomplete, base::FromAnsi(JournalPath(folder))};
  Listings disk;
  if (NewVersionWhole(folder, journal, disk)) return KeepNew(*root, folder, journal, disk);
  return Undo(*root, folder, journal, disk);
}

RecoveryResult CompleteInstall(const base::ResolvedFolder& root, const std::string& folder,
                               const InstallJournal& journal) {
  std::lock_guard<std::recursive_mutex> hold(PluginWritesLock());
  Listings disk;
  return KeepNew(root, folder, journal, disk);
}

RecoveryResult UndoInstall(const base::ResolvedFolder& root, const std::string& folder, const InstallJournal& journal) {
  std::lock_guard<std::recursive_mutex> hold(PluginWritesLock());
  Listings disk;
  return Undo(root, folder, journal, disk);
}
