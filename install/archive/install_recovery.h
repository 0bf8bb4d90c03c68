#pragma once
// Finishing or undoing an install that stopped halfway, from its record (install_journal.h): when
// every new file is in place and whole, the new version stays and the kept-back copies go;
// otherwise the earlier version is put back. Only the names the record lists are touched: a file's
// final, staged and kept-back names, the folders it created, the record itself; and of those only a
// name that still reaches its own file below the folder (no file link, no folder swapped for a
// link). A file at a final name is deleted or replaced only when its size and CRC are those the
// record gives the install's new file there: any other is left where it is and named. The live
// plug-in folder moves aside only when it carries the record's install id.
#include <atomic>
#include <string>
#include <vector>

#include "base/reached_path.h"
#include "install/archive/held_folder.h"
#include "install/archive/install_journal.h"

enum class RecoveryStatus {
  kNothing,     // no record: nothing was interrupted
  kKeptNew,     // the interrupted install was whole: finished
  kRestored,    // the earlier version is back
  kIncomplete,  // a file it must move is held, or a step failed again and again: nothing more was
                // done, the record stays for the next try; subject names the file
  kNeitherWhole,  // the new version is not whole and the earlier one is gone (its copies deleted
                  // before a power cut reached the new files' data): the record stays, nothing is
                  // called restored; a new install repairs it. subject: the first damaged file
  kBusy,        // another process holds the folder's lock: its install is running
  kDamaged,     // the record is not one this program wrote, is cut short, or does not match the
                // disk: nothing in it was acted on; it is set aside, subject its new path
};

// Whether an install may go on over what the recovery left: the folder holds one version, or
// nothing that a record could still restore.
bool InstallMayFollow(RecoveryStatus status);

// A file the recovery renamed rather than delete: from, now at to (UTF-16, full paths).
struct SetAsideItem {
  std::wstring from;
  std::wstring to;
};

struct RecoveryResult {
  RecoveryStatus status = RecoveryStatus::kNothing;
  std::wstring subject;  // UTF-16, full path
  DWORD error = 0;       // kIncomplete: the Win32 error of the step that failed on subject
  // Files at names the record lists whose bytes are not the install's: left where they are.
  std::vector<std::wstring> leftAlone;
  // Earlier files that could not go back to a name another file now holds: set aside.
  std::vector<SetAsideItem> setAside;
  // The version is whole, but copies of the other are still beside it (a file another program
  // holds): the record stays for the next start. subject: the first such copy.
  bool workLeft = false;
};

// folder: ANSI code page, with or without a trailing "\"; nothing is done without a folder that
// resolves (a missing variable's empty path is no folder). Costs one look for the record when there
// is none; with one, the folder is held (held_folder.h) for the time of the recovery.
RecoveryResult RecoverInterruptedInstall(const std::string& folder);
// The same on a folder the caller holds: the install's recovery before its plan.
RecoveryResult RecoverHeldFolder(const HeldFolder& held);

// What an update that swapped in the plug-in's folder leaves for after its box: the folder still
// held, as the install took it, and the install's plan, which is its record.
struct PendingFinish {
  HeldFolder held;
  InstallPlan plan;
};

// The install's last step, on any thread: flushes every new file of the swapped folder to the disk
// (a file that cannot be opened for it, held by another program, keeps the earlier version and the
// record for the next start), and only then removes what the plan lists of the earlier version,
// the install id and the record; then lets the folder go. stop, when it turns true, ends it between
// two files; what is left stays in the record for the next start.
RecoveryResult FinishInstall(PendingFinish pending, const std::atomic<bool>& stop);

// After the two folders of a swap changed places: the files the package does not name, moved from
// the earlier tree (its kept-back name) into the new one; false when one could not be, and then it
// stays in the earlier tree, which keeps it.
bool MoveCarriedIntoNew(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal);

// Puts the earlier version back as the record lists it, the record then removed; for an install
// that failed on its way, under its hold, its own handles closed. folder: with a trailing "\".
RecoveryResult UndoInstall(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal);
