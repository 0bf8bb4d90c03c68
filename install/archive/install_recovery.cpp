#include "install/archive/install_recovery.h"

#include <windows.h>
#include <zlib.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "base/folder_lock.h"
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

// Moved to its set-aside name, when that is free.
bool SetAsideFile(const base::ResolvedFolder& root, const std::string& path) {
  return Retried(FileStep::kSetAside, path, [&] { return MoveOwn(root, path, path + kSetAsideSuffix); });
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
  // Neither version can be had for a file: its earlier copy is not there to put back.
  void NeitherWhole(const std::string& path) {
    if (result_.status != RecoveryStatus::kIncomplete && result_.status != RecoveryStatus::kNeitherWhole)
      result_ = {RecoveryStatus::kNeitherWhole, base::FromAnsi(path)};
  }
  // A copy beside a whole file stays for now: the version is whole, the next start tries again.
  void Left() { left_ = true; }
  bool Incomplete() const { return result_.status == RecoveryStatus::kIncomplete; }
  // The record goes only when the folder is one version whole with nothing of the install beside it.
  RecoveryResult Ended(const std::string& folder) {
    if (result_.status != RecoveryStatus::kIncomplete && result_.status != RecoveryStatus::kNeitherWhole && !left_ &&
        !RemoveJournal(folder))
      Left();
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

// The first new file that is not in place and whole, or "" when every one is: only the copies
// beside them are left to go. A fresh sibling still there means the swap never happened.
std::string FirstUnwholeNew(const std::string& folder, const InstallJournal& journal, Listings& disk) {
  if (!journal.swapFolder.empty() && IsFolder(SwapStaged(folder, journal))) return SwapStaged(folder, journal);
  for (const JournalFile& file : journal.files) {
    std::optional<Found> found = disk.At(folder + file.path);
    if (!IsFile(found) || found->size != file.size) return folder + file.path;
  }
  // The sizes alone do not tell: a power cut can leave a file at its full size holding zeros.
  for (const JournalFile& file : journal.files)
    if (!IsWholeNew(folder + file.path, file)) return folder + file.path;
  return {};
}

// A folder the record names, removed through its checked handle and only when empty: never one
// that a link leads to.
void RemoveOwnEmptyFolder(const base::ResolvedFolder& root, const std::string& path) {
  base::CheckedOpen folder = base::OpenOwnToMove(root, path, kShareAll);
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!folder || !GetFileInformationByHandleEx(folder.handle.get(), FileAttributeTagInfo, &info, sizeof info) ||
      !(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return;
  base::DeleteOnClose(folder.handle.get(), 0);  // refused while anything is inside
}

bool FolderGone(const std::string& path) {
  return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// The files the package does not name, from one tree of the swapped folder to the other, each only
// while its place there is free; false when one is still to move.
bool MoveCarried(const base::ResolvedFolder& root, const std::string& from, const std::string& to,
                 const InstallJournal& journal) {
  bool all = true;
  for (const std::string& carried : journal.carriedFiles) {
    const std::string source = from + "\\" + carried, target = to + "\\" + carried;
    if (GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
      all = false;  // something else took its place: both stay
      continue;
    }
    if (!Retried(FileStep::kPutBack, target, [&] { return MoveOwn(root, source, target); })) all = false;
  }
  return all;
}

std::set<std::wstring> CarriedNames(const InstallJournal& journal) {
  std::set<std::wstring> names;
  for (const std::string& carried : journal.carriedFiles) names.insert(FoldedCase(base::FromAnsi(carried)));
  return names;
}

// The earlier tree of a swapped folder, from the record: nothing else in it is deleted, and never
// a file the package did not name.
void RemoveEarlierTree(const base::ResolvedFolder& root, const std::string& folder, const InstallJournal& journal,
                       Listings& disk, Outcome& outcome, const std::atomic<bool>* stop) {
  const std::string kept = SwapKept(folder, journal);
  if (journal.swapFolder.empty() || !IsFolder(kept)) return;
  if (!MoveCarried(root, kept, folder + journal.swapFolder, journal)) outcome.Left();
  const std::set<std::wstring> carried = CarriedNames(journal);
  for (const std::string& earlier : journal.earlierFiles) {
    if (stop && *stop) {
      outcome.Left();
      return;
    }
    if (carried.count(FoldedCase(base::FromAnsi(earlier)))) continue;
    std::string path = kept + "\\" + earlier;
    std::optional<Found> found = disk.At(path);
    if (IsFile(found) && !RemoveCopy(root, path, found->attributes)) outcome.Left();
  }
  for (auto earlier = journal.earlierFolders.rbegin(); earlier != journal.earlierFolders.rend(); ++earlier)
    RemoveOwnEmptyFolder(root, kept + "\\" + *earlier);
  RemoveOwnEmptyFolder(root, kept);
  if (!FolderGone(kept)) outcome.Left();
}

RecoveryResult KeepNew(const base::ResolvedFolder& root, const std::string& folder, const InstallJournal& journal,
                       Listings& disk, const std::atomic<bool>* stop = nullptr) {
  Outcome outcome(RecoveryStatus::kKeptNew);
  RemoveEarlierTree(root, folder, journal, disk, outcome, stop);
  if (stop && *stop) return outcome.Ended(folder);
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

// Every file the undo is about to move or remove, opened without sharing and let go: one that
// another program holds stops the undo before its first step, so that a hold can never leave half
// of each version in place. "" when none is held.
std::string FirstHeld(const base::ResolvedFolder& root, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    base::CheckedOpen opened;
    Retried(FileStep::kCheckHeld, path, [&] {
      opened = base::OpenOwnToMove(root, path, 0);
      SetLastError(opened.error);
      return opened || opened.elsewhere || opened.error == ERROR_FILE_NOT_FOUND ||
             opened.error == ERROR_PATH_NOT_FOUND;
    });
    if (!opened && !opened.elsewhere && opened.error != ERROR_FILE_NOT_FOUND && opened.error != ERROR_PATH_NOT_FOUND)
      return path;
  }
  return {};
}

// What the undo will move or remove, as it is on disk now.
std::vector<std::string> UndoneItems(const std::string& folder, const InstallJournal& journal, Listings& disk) {
  std::vector<std::string> items;
  auto add = [&](const std::string& path) {
    if (IsFile(disk.At(path))) items.push_back(path);
  };
  if (!journal.swapFolder.empty()) {
    const std::string staged = SwapStaged(folder, journal), kept = SwapKept(folder, journal);
    for (const JournalFile& file : journal.files)
      if (file.swapped) {
        add(StagedSwapPath(folder, journal, file));
        if (IsFolder(kept)) add(folder + file.path);
      }
    for (const std::string& earlier : journal.earlierFiles) add(kept + "\\" + earlier);
  }
  for (const JournalFile& file : journal.files) {
    if (file.swapped) continue;
    add(folder + file.path + kKeptSuffix);
    add(folder + file.path);
  }
  return items;
}

// The swapped folder back as it was. Before the swap only the fresh sibling's files go. After it,
// the new tree goes aside under the sibling's name first and the earlier tree takes its name back,
// and only then is the new tree deleted: the plug-in's folder is never left empty under its name.
void UndoSwap(const base::ResolvedFolder& root, const std::string& folder, const InstallJournal& journal,
              Outcome& outcome) {
  const std::string final = folder + journal.swapFolder, staged = SwapStaged(folder, journal),
                    kept = SwapKept(folder, journal);
  auto rename = [&](const std::string& from, const std::string& to) {
    return Retried(FileStep::kFolderSwap, from, [&] { return MoveOwn(root, from, to); });
  };
  if (IsFolder(kept) && IsFolder(final) && !IsFolder(staged)) {
    if (!rename(final, staged)) {
      outcome.Failed(final);
      return;
    }
    if (!rename(kept, final)) {
      if (!rename(staged, final)) outcome.Failed(final);
      outcome.Failed(kept);
      return;
    }
  } else if (IsFolder(kept) && !IsFolder(final)) {
    if (!rename(kept, final)) {
      outcome.Failed(final);
      return;
    }
  } else if (!IsFolder(staged) && IsFolder(final) && !journal.swapHadEarlier) {
    // A folder the install brought in whole: it goes, as in the per-file way a new file goes.
    if (!rename(final, staged)) {
      outcome.Failed(final);
      return;
    }
  }
  if (!IsFolder(staged)) return;
  // The user's files moved into the new tree go back with the earlier one.
  if (IsFolder(final) && !MoveCarried(root, staged, final, journal)) outcome.Failed(staged);
  Listings after;  // the names moved
  for (const JournalFile& file : journal.files) {
    if (!file.swapped) continue;
    std::string path = StagedSwapPath(folder, journal, file);
    std::optional<Found> found = after.At(path);
    if (IsFile(found)) RemoveCopy(root, path, found->attributes);
  }
  const std::string stagedName = journal.swapFolder + kStagedSuffix;
  for (auto created = journal.createdFolders.rbegin(); created != journal.createdFolders.rend(); ++created)
    if (created->rfind(stagedName + "\\", 0) == 0 || *created == stagedName) RemoveOwnEmptyFolder(root, folder + *created);
  // Anything else in the sibling is not the install's: it stays, and says so.
  RemoveOwnEmptyFolder(root, staged);
}

RecoveryResult Undo(const base::ResolvedFolder& root, const std::string& folder, const InstallJournal& journal,
                    Listings& disk) {
  Outcome outcome(RecoveryStatus::kRestored);
  if (std::string held = FirstHeld(root, UndoneItems(folder, journal, disk)); !held.empty()) {
    outcome.Failed(held);
    return outcome.Ended(folder);
  }
  if (!journal.swapFolder.empty()) UndoSwap(root, folder, journal, outcome);
  // The loader follows its folder: while the earlier folder is not back, the new loader stays with
  // the new folder rather than an earlier loader over a folder that is not its own.
  if (outcome.Incomplete()) return outcome.Ended(folder);
  Listings after;
  for (auto file = journal.files.rbegin(); file != journal.files.rend(); ++file) {
    if (file->swapped) continue;
    const std::string path = folder + file->path, staged = path + kStagedSuffix, kept = path + kKeptSuffix;
    std::optional<Found> stagedFound = after.At(staged), keptFound = after.At(kept), placed = after.At(path);
    // A staged copy that cannot go is no loss: the next install of the package takes its name over.
    if (IsFile(stagedFound)) RemoveCopy(root, staged, stagedFound->attributes);
    // Only the install's own new file is removed from a final name: one of the recorded size.
    const bool ours = IsFile(placed) && placed->size == file->size;
    if (IsFile(keptFound) && LeadsElsewhere(root, kept)) {
      // A link under the kept-back name is no earlier file: it is left where it is, and so is the
      // file at the final name; with none there, this file has no version to give back.
      if (!placed) outcome.NeitherWhole(path);
      continue;
    } else if (IsFile(keptFound)) {
      // A file of another size at the final name is no file of this install's (another program
      // put it there since): it is set aside, never deleted, so that the earlier file can come
      // back rather than the undo stopping at it at every start.
      if (placed && !ours && !SetAsideFile(root, path))
        outcome.Failed(path);
      else if (placed && ours && !RemoveCopy(root, path, placed->attributes))
        outcome.Failed(path);
      else if (!PutBack(root, kept, path))
        outcome.Failed(path);
    } else if (!file->replaces && ours && !RemoveCopy(root, path, placed->attributes)) {
      outcome.Failed(path);
    }
  }
  // Deepest first; a folder that holds something else stays.
  for (auto created = journal.createdFolders.rbegin(); created != journal.createdFolders.rend(); ++created)
    RemoveOwnEmptyFolder(root, folder + *created);
  return outcome.Ended(folder);
}

// The new tree stands at the swapped folder's name: its fresh sibling is gone and every new file of
// it is there at its recorded size (the earlier tree there would lack the new files, or differ).
bool SwappedIn(const std::string& folder, const InstallJournal& journal, Listings& disk) {
  if (journal.swapFolder.empty() || !journal.swapHadEarlier || IsFolder(SwapStaged(folder, journal))) return false;
  bool any = false;
  for (const JournalFile& file : journal.files) {
    if (!file.swapped) continue;
    std::optional<Found> found = disk.At(folder + file.path);
    if (!IsFile(found) || found->size != file.size) return false;
    any = true;
  }
  return any;
}

// Every earlier file still in the earlier tree under its kept-back name, bar those moved into the new one.
bool EarlierTreeWhole(const std::string& folder, const InstallJournal& journal, Listings& disk) {
  const std::string kept = SwapKept(folder, journal);
  if (!IsFolder(kept)) return false;
  const std::set<std::wstring> carried = CarriedNames(journal);
  for (const std::string& earlier : journal.earlierFiles)
    if (!carried.count(FoldedCase(base::FromAnsi(earlier))) && !IsFile(disk.At(kept + "\\" + earlier))) return false;
  return true;
}

// Whether anything on disk shows that an install went past writing its record: its copies beside
// the loader or the plug-in's folder, or beside a file the record lists.
bool ChangesBegun(const std::string& folder, const InstallJournal& journal) {
  std::vector<std::string> names;
  for (const char* top : {kLoaderName, kPluginFolderName})
    for (const char* suffix : {kStagedSuffix, kKeptSuffix}) names.push_back(folder + top + suffix);
  for (const JournalFile& file : journal.files)
    for (const char* suffix : {kStagedSuffix, kKeptSuffix}) names.push_back(folder + file.path + suffix);
  for (const std::string& name : names)
    if (GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  return false;
}

bool IsAbsoluteFolder(const std::string& folder) {
  return (folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/')) ||
         folder.rfind("\\\\", 0) == 0;
}

RecoveryResult Recover(const base::ResolvedFolder& root, const std::string& folder) {
  InstallJournal journal;
  switch (ReadJournal(folder, journal)) {
    case JournalState::kNone:
    case JournalState::kLink:  // no record; an install stops at it and names it
      return {};
    case JournalState::kBlocked:
      return {RecoveryStatus::kIncomplete, base::FromAnsi(JournalPath(folder))};
    case JournalState::kCut:
      // The record is flushed whole before the first change: cut short, it was written by an
      // install that changed nothing yet. Changes on disk say it is no such record.
      if (!ChangesBegun(folder, journal)) return Outcome(RecoveryStatus::kRestored).Ended(folder);
      [[fallthrough]];
    case JournalState::kDamaged:
      if (!SetJournalAside(folder)) return {RecoveryStatus::kIncomplete, base::FromAnsi(JournalPath(folder))};
      return {RecoveryStatus::kDamaged, base::FromAnsi(folder + kSetAsideName)};
    case JournalState::kWhole:
      break;
  }
  Listings disk;
  const std::string unwhole = FirstUnwholeNew(folder, journal, disk);
  if (unwhole.empty()) return KeepNew(root, folder, journal, disk);
  // Neither version: the two folders had swapped (the new tree stands at the plug-in's name, each
  // file at its size) and the earlier tree is no longer whole to put back.
  if (SwappedIn(folder, journal, disk) && !EarlierTreeWhole(folder, journal, disk))
    return {RecoveryStatus::kNeitherWhole, base::FromAnsi(unwhole)};
  return Undo(root, folder, journal, disk);
}

// Runs work on the folder at folderPath, resolved, with both writers' locks held: this process's
// and the folder's own, which holds across processes. Nothing for a path that is no absolute
// folder (an empty one would be taken as the drive's root) or cannot be resolved; kBusy while
// another process holds the folder; kIncomplete, naming the lock file, when it cannot be taken.
template <typename Work>
RecoveryResult WithFolderHeld(const std::string& folderPath, Work work) {
  if (!IsAbsoluteFolder(folderPath)) return {};
  const std::string folder = WithSeparator(folderPath);
  std::lock_guard<std::recursive_mutex> hold(PluginWritesLock());
  std::optional<base::ResolvedFolder> root = base::ResolvedFolder::Resolve(base::FromAnsi(folder));
  if (!root) return {};
  base::FolderLock lock = base::FolderLock::Take(root->Path());
  if (lock.state() == base::FolderLock::State::kBusy) return {RecoveryStatus::kBusy, root->Path()};
  if (!lock) return {RecoveryStatus::kIncomplete, base::FromAnsi(folder) + base::FromAnsi(base::kFolderLockName)};
  return work(*root, folder);
}

}  // namespace

bool InstallMayFollow(RecoveryStatus status) {
  return status != RecoveryStatus::kIncomplete && status != RecoveryStatus::kBusy;
}

std::recursive_mutex& PluginWritesLock() {
  static std::recursive_mutex lock;
  return lock;
}

RecoveryResult RecoverInterruptedInstall(const std::string& folderPath) {
  // One look when nothing was interrupted.
  if (IsAbsoluteFolder(folderPath) &&
      GetFileAttributesA(JournalPath(WithSeparator(folderPath)).c_str()) == INVALID_FILE_ATTRIBUTES &&
      GetLastError() == ERROR_FILE_NOT_FOUND)
    return {};
  return WithFolderHeld(folderPath, [](const base::ResolvedFolder& root, const std::string& folder) {
    return Recover(root, folder);
  });
}

RecoveryResult FinishInstall(const base::ResolvedFolder& root, const std::string& folder,
                             const InstallJournal& journal) {
  std::lock_guard<std::recursive_mutex> hold(PluginWritesLock());
  base::FolderLock lock = base::FolderLock::Take(root.Path());
  if (!lock) return {RecoveryStatus::kBusy, root.Path()};  // the record stays; whoever holds it finishes
  Listings disk;
  return KeepNew(root, folder, journal, disk);
}

RecoveryResult FinishInstall(const std::string& folderPath, const std::atomic<bool>& stop) {
  return WithFolderHeld(folderPath, [&](const base::ResolvedFolder& root, const std::string& folder) {
    InstallJournal journal;
    // The install that left this step checked its new files as they were written: only what the
    // record lists of the earlier version is left to go. Any other state is the recovery's.
    if (ReadJournal(folder, journal) != JournalState::kWhole) return Recover(root, folder);
    Listings disk;
    return KeepNew(root, folder, journal, disk, &stop);
  });
}

bool MoveCarriedIntoNew(const base::ResolvedFolder& root, const std::string& folder, const InstallJournal& journal) {
  return MoveCarried(root, SwapKept(folder, journal), folder + journal.swapFolder, journal);
}

RecoveryResult UndoInstall(const base::ResolvedFolder& root, const std::string& folder, const InstallJournal& journal) {
  std::lock_guard<std::recursive_mutex> hold(PluginWritesLock());
  Listings disk;
  return Undo(root, folder, journal, disk);
}
