#include "install/archive/install_recovery.h"

#include <windows.h>

#include <optional>
#include <set>
#include <vector>

#include "base/text.h"
#include "install/archive/disk_view.h"
#include "discovery/plugin_names.h"
#include "install/archive/recovery_keep.h"
#include "install/archive/recovery_steps.h"
#include "install/archive/recovery_undo.h"

namespace {

using recovery::CarriedNames;
using recovery::Found;
using recovery::IsFile;
using recovery::IsFolder;
using recovery::IsWholeNew;
using recovery::KeepNew;
using recovery::Listings;
using recovery::MoveCarried;
using recovery::NewTreeAtFinal;
using recovery::Outcome;
using recovery::SwapKept;
using recovery::SwapStaged;
using recovery::Undo;
using recovery::WithSeparator;

// The first new file that is not in place and whole, or "" when every one is: only the copies
// beside them are left to go. A fresh sibling still there means the swap never happened.
std::string FirstUnwholeNew(const std::string& folder, const InstallPlan& journal, Listings& disk) {
  if (!journal.swapFolder.empty() && IsFolder(SwapStaged(folder, journal))) return SwapStaged(folder, journal);
  for (const PlannedFile& file : journal.files) {
    std::optional<Found> found = disk.At(folder + file.path);
    if (!IsFile(found) || found->size != file.size) return folder + file.path;
  }
  // The sizes alone do not tell: a power cut can leave a file at its full size holding zeros.
  for (const PlannedFile& file : journal.files)
    if (!IsWholeNew(folder + file.path, file)) return folder + file.path;
  return {};
}

// The new tree stands at the swapped folder's name, where an earlier tree was: the fresh sibling
// is gone and the folder there is the install's.
bool SwappedIn(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal,
               Listings& disk) {
  if (journal.swapFolder.empty() || !journal.swapHadEarlier || IsFolder(SwapStaged(folder, journal))) return false;
  return NewTreeAtFinal(root, folder, journal, disk);
}

// The record says the swap has happened (its fresh sibling gone, and the earlier tree aside or
// never there), yet the folder at the plug-in's name is not the install's: the record is not of
// this disk, and nothing in it may move that folder.
bool DisagreesWithDisk(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal,
                       Listings& disk) {
  if (journal.swapFolder.empty()) return false;
  const std::string final = folder + journal.swapFolder;
  if (!IsFolder(final) || IsFolder(SwapStaged(folder, journal))) return false;
  if (journal.swapHadEarlier && !IsFolder(SwapKept(folder, journal))) return false;
  return !NewTreeAtFinal(root, folder, journal, disk);
}

// Every earlier file still in the earlier tree under its kept-back name, bar those moved into the new one.
bool EarlierTreeWhole(const std::string& folder, const InstallPlan& journal, Listings& disk) {
  const std::string kept = SwapKept(folder, journal);
  if (!IsFolder(kept)) return false;
  const std::set<std::wstring> carried = CarriedNames(journal);
  for (const std::string& earlier : journal.earlierFiles)
    if (!carried.count(FoldedCase(base::FromAnsi(earlier))) && !IsFile(disk.At(kept + "\\" + earlier))) return false;
  return true;
}

// An empty path (a missing variable's) would be taken as the drive's root.
bool IsAbsoluteFolder(const std::string& folder) {
  return (folder.size() >= 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/')) ||
         folder.rfind("\\\\", 0) == 0;
}

RecoveryResult SetAside(const std::string& folder) {
  if (!SetJournalAside(folder)) return {RecoveryStatus::kIncomplete, base::FromAnsi(JournalPath(folder))};
  return {RecoveryStatus::kDamaged, base::FromAnsi(folder + kSetAsideName)};
}

RecoveryResult Recover(const base::ResolvedFolder& root, const std::string& folder) {
  InstallPlan journal;
  switch (ReadJournal(folder, journal)) {
    case JournalState::kNone:
    case JournalState::kLink:  // no record; an install stops at it and names it
      return {};
    case JournalState::kBlocked:
      return {RecoveryStatus::kIncomplete, base::FromAnsi(JournalPath(folder))};
    case JournalState::kCut:  // even one an install cut while writing it: it is kept, never acted on
    case JournalState::kDamaged:
      return SetAside(folder);
    case JournalState::kWhole:
      break;
  }
  Listings disk;
  const std::string unwhole = FirstUnwholeNew(folder, journal, disk);
  if (unwhole.empty()) return KeepNew(root, folder, journal, disk);
  if (DisagreesWithDisk(root, folder, journal, disk)) return SetAside(folder);
  // Neither version: the two folders had swapped (the install's new tree stands at the plug-in's
  // name) and the earlier tree is no longer whole to put back.
  if (SwappedIn(root, folder, journal, disk) && !EarlierTreeWhole(folder, journal, disk))
    return {RecoveryStatus::kNeitherWhole, base::FromAnsi(unwhole)};
  return Undo(root, folder, journal, disk);
}

// Runs work on the folder at folderPath, held. Nothing for a path that is no absolute folder or
// cannot be resolved; kBusy while another process holds the folder; kIncomplete, naming the lock
// file, when it cannot be taken.
template <typename Work>
RecoveryResult WithFolderHeld(const std::string& folderPath, Work work) {
  if (!IsAbsoluteFolder(folderPath)) return {};
  HeldFolder held = HeldFolder::Take(folderPath);
  switch (held.state()) {
    case HeldFolder::State::kNoFolder:
      return {};
    case HeldFolder::State::kBusy:
      return {RecoveryStatus::kBusy, held.root().Path()};
    case HeldFolder::State::kFailed:
      return {RecoveryStatus::kIncomplete, base::FromAnsi(held.folder()) + kLockName};
    case HeldFolder::State::kHeld:
      break;
  }
  return work(held);
}

}  // namespace

bool InstallMayFollow(RecoveryStatus status) {
  return status != RecoveryStatus::kIncomplete && status != RecoveryStatus::kBusy;
}

RecoveryResult RecoverInterruptedInstall(const std::string& folderPath) {
  // One look when nothing was interrupted.
  if (IsAbsoluteFolder(folderPath) && GetFileAttributesA(JournalPath(WithSeparator(folderPath)).c_str()) == INVALID_FILE_ATTRIBUTES &&
      GetLastError() == ERROR_FILE_NOT_FOUND)
    return {};
  return WithFolderHeld(folderPath, [](const HeldFolder& held) { return RecoverHeldFolder(held); });
}

RecoveryResult RecoverHeldFolder(const HeldFolder& held) { return Recover(held.root(), held.folder()); }

RecoveryResult FinishInstall(PendingFinish pending, const std::atomic<bool>& stop) {
  // Held since the install wrote the record: the plan is what the record says, and the install
  // checked its new files as they were written, so only the flushes and what the plan lists of the
  // earlier version are left.
  Listings disk;
  return KeepNew(pending.held.root(), pending.held.folder(), pending.plan, disk, &stop);
}

bool MoveCarriedIntoNew(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal) {
  return MoveCarried(root, SwapKept(folder, journal), folder + journal.swapFolder, journal);
}

RecoveryResult UndoInstall(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal) {
  Listings disk;
  return Undo(root, folder, journal, disk);
}
