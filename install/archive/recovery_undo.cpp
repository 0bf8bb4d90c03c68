#include "install/archive/recovery_undo.h"

#include <optional>
#include <vector>

#include "base/own_item.h"
#include "install/archive/file_steps.h"
#include "install/archive/install_journal.h"
#include "discovery/plugin_names.h"

namespace recovery {

namespace {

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
std::vector<std::string> UndoneItems(const std::string& folder, const InstallPlan& journal, Listings& disk) {
  std::vector<std::string> items;
  auto add = [&](const std::string& path) {
    if (IsFile(disk.At(path))) items.push_back(path);
  };
  if (!journal.swapFolder.empty()) {
    const std::string staged = SwapStaged(folder, journal), kept = SwapKept(folder, journal);
    for (const PlannedFile& file : journal.files)
      if (file.swapped) {
        add(StagedSwapPath(folder, journal, file));
        if (IsFolder(kept)) add(folder + file.path);
      }
    for (const std::string& earlier : journal.earlierFiles) add(kept + "\\" + earlier);
  }
  for (const PlannedFile& file : journal.files) {
    if (file.swapped) continue;
    add(folder + file.path + kKeptSuffix);
    add(folder + file.path);
  }
  return items;
}

// The swapped folder back as it was. Before the swap only the fresh sibling's files go. After it,
// the new tree goes aside under the sibling's name first and the earlier tree takes its name back,
// and only then is the new tree deleted: the plug-in's folder is never left empty under its name.
// The live folder moves only when it carries this install's id (the caller has set aside a record
// whose swap the disk does not show).
void UndoSwap(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal,
              Listings& disk, Outcome& outcome) {
  const std::string final = folder + journal.swapFolder, staged = SwapStaged(folder, journal),
                    kept = SwapKept(folder, journal);
  auto rename = [&](const std::string& from, const std::string& to) {
    return Retried(FileStep::kFolderSwap, from, [&] { return MoveOwn(root, from, to); });
  };
  const bool newAtFinal = IsFolder(final) && !IsFolder(staged) && NewTreeAtFinal(root, folder, journal, disk);
  if (IsFolder(kept) && newAtFinal) {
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
  } else if (newAtFinal && !journal.swapHadEarlier) {
    // A folder the install brought in whole: it goes, as in the per-file way a new file goes.
    if (!rename(final, staged)) {
      outcome.Failed(final);
      return;
    }
  }
  if (!IsFolder(staged)) return;
  // The user's files moved into the new tree go back with the earlier one.
  if (IsFolder(final) && !MoveCarried(root, staged, final, journal)) outcome.Failed(staged);
  // A sibling that carries the id is the install's whole, its files written by it whatever their
  // bytes now (a power cut may have left them short); in any other only the install's bytes go.
  const bool own = SiblingIsOwn(root, folder, journal);
  Listings after;  // the names moved
  for (const PlannedFile& file : journal.files) {
    if (!file.swapped) continue;
    std::string path = StagedSwapPath(folder, journal, file);
    std::optional<Found> found = after.At(path);
    if (!IsFile(found)) continue;
    if (own || IsWholeNew(path, file))
      RemoveCopy(root, path, found->attributes);
    else
      outcome.LeftAlone(path);
  }
  // The id file goes too, also one a kill cut short before its id was whole.
  const std::optional<std::string> id = InstallIdIn(root, staged);
  if (id && !journal.installId.empty() && (journal.installId + "\n").rfind(*id, 0) == 0) {
    const std::string idPath = InstallIdPath(staged);
    if (std::optional<Found> found = after.At(idPath); IsFile(found)) RemoveCopy(root, idPath, found->attributes);
  }
  const std::string stagedName = journal.swapFolder + kStagedSuffix;
  for (auto created = journal.createdFolders.rbegin(); created != journal.createdFolders.rend(); ++created)
    if (created->rfind(stagedName + "\\", 0) == 0 || *created == stagedName) RemoveOwnEmptyFolder(root, folder + *created);
  // Anything else in the sibling is not the install's: it stays, and the user hears of it.
  RemoveOwnEmptyFolder(root, staged);
  if (!outcome.Incomplete() && !FolderGone(staged)) outcome.LeftAlone(staged);
}

// A file of the per-file way back as it was. Only the install's own new file, the one of the
// recorded size and CRC, is deleted or replaced at the final name: another program's file there
// stays, and the earlier file that cannot have its name back is set aside beside it.
void UndoFile(const base::ResolvedFolder& root, const std::string& folder, const PlannedFile& file, Listings& after,
              Outcome& outcome) {
  const std::string path = folder + file.path, staged = path + kStagedSuffix, kept = path + kKeptSuffix;
  std::optional<Found> stagedFound = after.At(staged), keptFound = after.At(kept), placed = after.At(path);
  // A staged copy that cannot go is no loss: the next install of the package takes its name over.
  if (IsFile(stagedFound)) RemoveCopy(root, staged, stagedFound->attributes);
  const bool ours = IsFile(placed) && placed->size == file.size && IsWholeNew(path, file);
  if (IsFile(keptFound) && LeadsElsewhere(root, kept)) {
    // A link under the kept-back name is no earlier file: it is left where it is, and so is the
    // file at the final name; with none there, this file has no version to give back.
    if (!placed) outcome.NeitherWhole(path);
    return;
  }
  if (IsFile(keptFound)) {
    if (placed && !ours) {
      outcome.LeftAlone(path);
      if (std::optional<std::string> aside = SetAsideFile(root, kept, path))
        outcome.SetAside(kept, *aside);
      else
        outcome.Failed(kept);
    } else if (placed && !RemoveCopy(root, path, placed->attributes)) {
      outcome.Failed(path);
    } else if (!PutBack(root, kept, path)) {
      outcome.Failed(path);
    }
    return;
  }
  // Without a kept-back copy a replaced file was never moved: what is there is the earlier file.
  if (file.replaces || !placed) return;
  if (!ours)
    outcome.LeftAlone(path);
  else if (!RemoveCopy(root, path, placed->attributes))
    outcome.Failed(path);
}

}  // namespace

RecoveryResult Undo(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal,
                    Listings& disk) {
  Outcome outcome(RecoveryStatus::kRestored);
  if (std::string held = FirstHeld(root, UndoneItems(folder, journal, disk)); !held.empty()) {
    outcome.Failed(held);
    return outcome.Ended(folder);
  }
  if (!journal.swapFolder.empty()) UndoSwap(root, folder, journal, disk, outcome);
  // The loader follows its folder: while the earlier folder is not back, the new loader stays with
  // the new folder rather than an earlier loader over a folder that is not its own.
  if (outcome.Incomplete()) return outcome.Ended(folder);
  Listings after;
  for (auto file = journal.files.rbegin(); file != journal.files.rend(); ++file)
    if (!file->swapped) UndoFile(root, folder, *file, after, outcome);
  // Deepest first; a folder that holds something else stays.
  for (auto created = journal.createdFolders.rbegin(); created != journal.createdFolders.rend(); ++created)
    RemoveOwnEmptyFolder(root, folder + *created);
  return outcome.Ended(folder);
}

}  // namespace recovery
