#include "install/archive/recovery_keep.h"

#include <optional>
#include <set>

#include "base/own_item.h"
#include "base/text.h"
#include "install/archive/disk_view.h"
#include "install/archive/file_steps.h"
#include "discovery/plugin_names.h"

namespace recovery {

namespace {

// The earlier tree of a swapped folder, from the record: nothing else in it is deleted, and never
// a file the package did not name.
void RemoveEarlierTree(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal,
                       Listings& disk, Outcome& outcome, const std::atomic<bool>* stop) {
  const std::string kept = SwapKept(folder, journal);
  if (journal.swapFolder.empty() || !IsFolder(kept)) return;
  if (!MoveCarried(root, kept, folder + journal.swapFolder, journal)) outcome.Left(kept);
  const std::set<std::wstring> carried = CarriedNames(journal);
  for (const std::string& earlier : journal.earlierFiles) {
    if (stop && *stop) {
      outcome.Left(kept);
      return;
    }
    if (carried.count(FoldedCase(base::FromAnsi(earlier)))) continue;
    std::string path = kept + "\\" + earlier;
    std::optional<Found> found = disk.At(path);
    if (IsFile(found) && !RemoveCopy(root, path, found->attributes)) outcome.Left(path);
  }
  for (auto earlier = journal.earlierFolders.rbegin(); earlier != journal.earlierFolders.rend(); ++earlier)
    RemoveOwnEmptyFolder(root, kept + "\\" + *earlier);
  RemoveOwnEmptyFolder(root, kept);
  if (!FolderGone(kept)) outcome.Left(kept);
}

// Every new file of the swapped folder written through to the disk, before any earlier byte goes:
// the install let them go live unflushed so that the user need not wait. False, the earlier
// version kept, when one could not be (another program holds it, or the disk refused).
bool FlushNewTree(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal,
                  Listings& disk, Outcome& outcome, const std::atomic<bool>* stop) {
  for (const PlannedFile& file : journal.files) {
    if (!file.swapped) continue;
    const std::string path = folder + file.path;
    if (stop && *stop) {
      outcome.Left(path);
      return false;
    }
    // A read-only file was flushed when it was written: no open for writing could have it.
    if (std::optional<Found> found = disk.At(path); found && (found->attributes & FILE_ATTRIBUTE_READONLY)) continue;
    base::CheckedOpen opened;
    Retried(FileStep::kOpenToMove, path, [&] {
      opened = base::OpenOwnToFlush(root, path);
      SetLastError(opened.error);
      return static_cast<bool>(opened) || opened.elsewhere;
    });
    if (!opened || !FlushedToDisk(opened.handle.get(), path)) {
      outcome.Left(path);
      return false;
    }
  }
  return true;
}

}  // namespace

RecoveryResult KeepNew(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal,
                       Listings& disk, const std::atomic<bool>* stop) {
  Outcome outcome(RecoveryStatus::kKeptNew);
  if (!FlushNewTree(root, folder, journal, disk, outcome, stop)) return outcome.Ended(folder);
  RemoveEarlierTree(root, folder, journal, disk, outcome, stop);
  if (stop && *stop) {
    outcome.Left(JournalPath(folder));  // what follows is still to do: the record stays for it
    return outcome.Ended(folder);
  }
  for (const PlannedFile& file : journal.files) {
    if (file.swapped) continue;
    for (const char* suffix : {kStagedSuffix, kKeptSuffix}) {
      std::string copy = folder + file.path + suffix;
      std::optional<Found> found = disk.At(copy);
      if (IsFile(found) && !RemoveCopy(root, copy, found->attributes)) outcome.Left(copy);
    }
  }
  // The id binds the live folder to the record only while the record lasts: it goes just before.
  if (!journal.installId.empty() && !outcome.WorkLeft()) {
    const std::string id = InstallIdPath(folder + journal.swapFolder);
    if (CarriesInstallId(root, folder + journal.swapFolder, journal.installId) && !RemoveCopy(root, id, 0))
      outcome.Left(id);
  }
  return outcome.Ended(folder);
}

}  // namespace recovery
