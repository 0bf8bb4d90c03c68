#pragma once
// The writes of one install, all or nothing: every file is written beside its place under a staged
// name, and only when all are there are they moved into place, the files they replace kept back
// until the last move has worked. Whatever goes wrong on the way puts the earlier files back. The
// record written first (install_journal.h) lets a later start do the same when the process stops.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/reached_path.h"
#include "install/archive/extract_result.h"
#include "install/archive/install_journal.h"
#include "discovery/plugin_names.h"
#include "base/own_item.h"

class StagedInstall {
 public:
  // root: the target folder as it was resolved when the install began; every file and folder the
  // install creates, moves or deletes must still reach its own path below it.
  StagedInstall(base::ResolvedFolder root, std::string target) : root_(std::move(root)), target_(std::move(target)) {}
  StagedInstall(const StagedInstall&) = delete;
  StagedInstall& operator=(const StagedInstall&) = delete;
  // Without a successful Commit or Undo, puts the earlier files back.
  ~StagedInstall();

  // Writes and flushes the record of every change that follows; false when it could not be, and
  // then nothing has changed. The install keeps the plan from here on.
  bool Begin(InstallPlan journal);
  const InstallPlan& plan() const { return journal_; }
  const std::string& target() const { return target_; }
  // After a Commit that left the finishing step: the plan, for that step.
  InstallPlan TakePlan() { return std::move(journal_); }

  // Creates a folder that is not there yet (one the record lists).
  bool CreateFolder(const std::string& path);
  // Writes the record's install id into the swapped folder's fresh sibling, flushed, before any of
  // its files: from then on the recovery knows that folder, and later the live one, as this
  // install's whole. True also when nothing is swapped.
  bool WriteInstallId();
  // Creates the staged copy of the plan's file index for writing, beside its place, in place of
  // one an earlier install left. Stage and StageFinal may run on another thread than the rest, one
  // call at a time. On failure, at names the file it is about: the file, or the
  // staged name when the copy left there leads elsewhere.
  base::CheckedOpen Stage(size_t index, std::string& at);
  // Creates the plan's file index, in the swapped folder's fresh sibling, under its final name.
  base::CheckedOpen StageFinal(size_t index);
  // The file index, just written through file, is complete and carries newAttributes; false when
  // it could not be finished, and then it is gone, the error that stopped it the last one.
  bool Staged(size_t index, base::UniqueFile file, const FILETIME& lastWrite, DWORD newAttributes);
  // Drops a staged copy whose data failed, through the handle that wrote it.
  void Abandon(base::UniqueFile file);

  // Moves every staged file into place. On failure the earlier files are back as they were and
  // the result names the file that stopped it, or the one that could not be put back. When the
  // plug-in's folder was swapped in, finishLater is set: the flushes of its new files and then the
  // removal of the earlier version are FinishInstall's (install_recovery.h), from the record.
  ExtractResult Commit(bool& finishLater);
  // Puts the earlier files back after why stopped the install: why, or kRestoreIncomplete naming
  // the file that could not be put back.
  ExtractResult Undo(ExtractResult why);

 private:
  // What the install holds of the plan's file of the same index: its open handles, for the
  // first thousand files (each later step goes through the handle, not by a look-up of the name),
  // and how far its steps went. Names, sizes and actions are the plan's.
  struct Handles {
    base::UniqueFile staged;
    base::UniqueFile earlier;
    bool keptBack = false;  // the earlier file is under its kept-back name
    DWORD error = 0;        // of the step that failed on this file
  };
  // The swapped folder's earlier tree is let go and the two folders change places; false, with the
  // result, when that failed.
  bool SwapFolders(ExtractResult& failed);
  // After Windows refused the earlier tree's rename: the file below it that another program
  // holds, if one does.
  std::optional<ExtractResult> HeldEarlierFile() const;
  // Opens and checks the folders whose items the commit renames, for the time of the renames.
  bool HoldParents(std::vector<base::UniqueFile>& held, ExtractResult& failed) const;

  base::ResolvedFolder root_;
  std::string target_;  // with a trailing "\"
  InstallPlan journal_;
  std::vector<Handles> handles_;  // indexed like journal_.files
  size_t heldStaged_ = 0;
  bool begun_ = false;
  bool ended_ = false;  // committed, or undone
};
