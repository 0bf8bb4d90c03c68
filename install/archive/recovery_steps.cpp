/*
 * Carries out the single steps of a recovery on disk and gathers their result. Deletes and renames
 * act through the same handle whose path was checked against the resolved folder, so no other item
 * can slip in between check and action. Outcome collects failures and leftovers as the steps
 * report them, and Ended comes last because it may remove the record. Listings answers from the
 * first look at a folder, so one instance does not see what later steps change there.
 */
#include "install/archive/recovery_steps.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "base/handles.h"
#include "base/own_item.h"
#include "base/paths.h"
#include "base/text.h"
#include "install/archive/disk_view.h"
#include "install/archive/file_steps.h"
#include "install/archive/parallel_steps.h"
#include "discovery/plugin_names.h"

namespace recovery {

namespace {

// Shared as a delete or a rename by name would share: only the check decides what is acted on.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

// The folder part keeps its backslash: "C:\P\a.rb" looks up "a.rb" in the listing of "C:\P\". A
// path without a backslash finds nothing.
std::optional<Found> Listings::At(const std::string& path) {
  std::wstring wide = base::FromAnsi(path);
  size_t slash = wide.rfind(L'\\');
  if (slash == std::wstring::npos) return std::nullopt;
  const auto& items = Of(wide.substr(0, slash + 1));
  auto item = items.find(FoldedCase(wide.substr(slash + 1)));
  if (item == items.end()) return std::nullopt;
  return item->second;
}

// The entry is made before the search, so a missing or unreadable folder is remembered as an empty
// listing and not searched again.
const std::map<std::wstring, Found>& Listings::Of(const std::wstring& folder) {
  auto [listing, added] = folders_.try_emplace(FoldedCase(folder));
  if (!added) return listing->second;
  WIN32_FIND_DATAW data{};
  base::UniqueFind find(FindFirstFileW((folder + L"*").c_str(), &data));
  if (find) {
    do {
      // Widened before the shift, since shifting a 32-bit value by 32 is undefined: high 1 and low
      // 5 give 4294967301.
      uint64_t size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
      listing->second[FoldedCase(data.cFileName)] = Found{data.dwFileAttributes, size};
    } while (FindNextFileW(find.get(), &data));
  }
  return listing->second;
}

// Links are refused along with folders, so a link at a listed name does not pass for a file.
bool IsFile(const std::optional<Found>& found) {
  return found && !(found->attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

bool IsWholeNew(const std::string& path, const PlannedFile& file) {
  base::UniqueFile input;
  bool opened = Retried(FileStep::kOpenToMove, path, [&] {
    // Sharing reads only keeps writers out while the checksum runs; a link is opened itself, not
    // its target.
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
  // A read error ends the loop just as the end of the file does, and the size then exposes any
  // bytes not read. An empty file passes with size 0 and checksum 0.
  return total == file.size && crc == file.crc;
}


// A missing file, or a name that leads elsewhere, counts as done: there is no copy to delete, and
// a repeated recovery meets names it has already cleared.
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

// The handle closes on return, so the answer holds for that moment only; the steps that move or
// delete check again on their own handle.
bool LeadsElsewhere(const base::ResolvedFolder& root, const std::string& path) {
  return base::OpenOwnToMove(root, path, kShareAll).elsewhere;
}

bool MoveOwn(const base::ResolvedFolder& root, const std::string& from, const std::string& to) {
  base::CheckedOpen item = base::OpenOwnToMove(root, from, kShareAll);
  if (!item) {
    SetLastError(item.error);
    return false;
  }
  return base::RenameTo(item.handle.get(), to, false);
}

// Tries "a.rb.vq-aside", then "a.rb.2.vq-aside" up to "a.rb.9.vq-aside", and moves to the first
// free name. Empty when all nine are taken or that one move fails; the file then stays at from.
std::optional<std::string> SetAsideFile(const base::ResolvedFolder& root, const std::string& from,
                                        const std::string& path) {
  for (int number = 1; number <= 9; ++number) {
    const std::string aside = path + (number > 1 ? "." + std::to_string(number) : std::string()) + kSetAsideSuffix;
    if (GetFileAttributesA(aside.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
    if (Retried(FileStep::kSetAside, from, [&] { return MoveOwn(root, from, aside); })) return aside;
    return std::nullopt;
  }
  return std::nullopt;
}

// The rename does not replace, so whatever holds path must be gone or set aside first.
bool PutBack(const base::ResolvedFolder& root, const std::string& kept, const std::string& path) {
  return Retried(FileStep::kPutBack, path, [&] { return MoveOwn(root, kept, path); });
}

std::string WithSeparator(const std::string& folder) {
  return base::EndsWithSeparator(folder) ? folder : folder + '\\';
}

// The first failure keeps its subject and error. It overrides kNeitherWhole, while NeitherWhole
// does not override it.
void Outcome::Failed(const std::string& path, DWORD error) {
  if (result_.status == RecoveryStatus::kIncomplete) return;
  result_.status = RecoveryStatus::kIncomplete;
  result_.subject = base::FromAnsi(path);
  result_.error = error;
}

void Outcome::NeitherWhole(const std::string& path) {
  if (result_.status == RecoveryStatus::kIncomplete || result_.status == RecoveryStatus::kNeitherWhole) return;
  result_.status = RecoveryStatus::kNeitherWhole;
  result_.subject = base::FromAnsi(path);
}

// Only the first leftover becomes the subject, and not when a failure already named its file
// there.
void Outcome::Left(const std::string& path) {
  if (!result_.workLeft && result_.status != RecoveryStatus::kIncomplete && result_.status != RecoveryStatus::kNeitherWhole)
    result_.subject = base::FromAnsi(path);
  result_.workLeft = true;
}

void Outcome::LeftAlone(const std::string& path) { result_.leftAlone.push_back(base::FromAnsi(path)); }

void Outcome::SetAside(const std::string& from, const std::string& to) {
  result_.setAside.push_back({base::FromAnsi(from), base::FromAnsi(to)});
}

// The record goes only when nothing failed and nothing is left, as the next start needs it
// otherwise. A record that cannot be removed is itself reported as work left.
RecoveryResult Outcome::Ended(const std::string& folder) {
  if (result_.status != RecoveryStatus::kIncomplete && result_.status != RecoveryStatus::kNeitherWhole &&
      !result_.workLeft && !RemoveJournal(folder))
    Left(JournalPath(folder));
  return result_;
}

// The invalid value has all bits set, the directory bit included, so it must be ruled out first.
bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string SwapStaged(const std::string& folder, const InstallPlan& journal) {
  return folder + journal.swapFolder + kStagedSuffix;
}
std::string SwapKept(const std::string& folder, const InstallPlan& journal) {
  return folder + journal.swapFolder + kKeptSuffix;
}
// Only for files inside the swapped folder: with swapFolder "p", "p\a.rb" becomes "p.vq-new\a.rb"
// below folder.
std::string StagedSwapPath(const std::string& folder, const InstallPlan& journal, const PlannedFile& file) {
  return SwapStaged(folder, journal) + file.path.substr(journal.swapFolder.size());
}

// An install id in the record decides alone. Without one, each swapped file must be present at its
// recorded size; contents are not read, and a record with no swapped files gives false.
bool NewTreeAtFinal(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal,
                    Listings& disk) {
  if (journal.swapFolder.empty()) return false;
  if (!journal.installId.empty()) return CarriesInstallId(root, folder + journal.swapFolder, journal.installId);
  bool any = false;
  for (const PlannedFile& file : journal.files) {
    if (!file.swapped) continue;
    std::optional<Found> found = disk.At(folder + file.path);
    if (!IsFile(found) || found->size != file.size) return false;
    any = true;
  }
  return any;
}

bool SiblingIsOwn(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal) {
  return journal.installId.empty() || CarriesInstallId(root, SwapStaged(folder, journal), journal.installId);
}

// The attributes come from the open handle, so a file that took the folder's name is not deleted.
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

bool MoveCarried(const base::ResolvedFolder& root, const std::string& from, const std::string& to,
                 const InstallPlan& journal) {
  // The earlier tree's folders listed once: a look-up by name scans the folder under Wine, and an
  // update whose names all changed carries every earlier file. The new tree is not listed: the
  // rename never replaces, so a file that took a carried file's place there keeps it, and both stay.
  Listings disk;
  // Carried files no longer in the earlier tree are skipped, so a move that stopped halfway can be
  // run again. The pointers refer into journal, which outlives them.
  std::vector<const std::string*> moves;
  for (const std::string& carried : journal.carriedFiles)
    if (disk.At(from + "\\" + carried)) moves.push_back(&carried);
  // Two at a time: under Wine each new name costs a scan of its folder, and scans run side by side.
  std::vector<char> moved(moves.size());
  RunStepsUntilFailure(moves.size(), [&](size_t i) {
    const std::string source = from + "\\" + *moves[i], target = to + "\\" + *moves[i];
    // Each step writes only its own char; a vector<bool> would pack neighbours together and make
    // the two threads race.
    moved[i] = Retried(FileStep::kPutBack, target, [&] { return MoveOwn(root, source, target); });
    return true;  // one that stays does not stop the others
  });
  return std::find(moved.begin(), moved.end(), 0) == moved.end();
}

// Names are case-folded here, so a caller must fold a name the same way before looking it up.
std::set<std::wstring> CarriedNames(const InstallPlan& journal) {
  std::set<std::wstring> names;
  for (const std::string& carried : journal.carriedFiles) names.insert(FoldedCase(base::FromAnsi(carried)));
  return names;
}

}  // namespace recovery
