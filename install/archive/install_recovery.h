#pragma once
// Finishing or undoing an install that stopped halfway, from its record (install_journal.h): when
// every new file is in place and whole, the new version stays and the kept-back copies go;
// otherwise the earlier version is put back. Only the names the record lists are touched: a file's
// final, staged and kept-back names, the folders it created, the record itself; and of those only a
// name that still reaches its own file below the folder (no file link, no folder swapped for a
// link): any other is left alone.
#include <mutex>
#include <string>

#include "base/reached_path.h"
#include "install/archive/install_journal.h"

enum class RecoveryStatus {
  kNothing,     // no record: nothing was interrupted
  kKeptNew,     // the interrupted install was whole: finished
  kRestored,    // the earlier version is back
  kIncomplete,  // a step failed again and again: the record stays for the next try; subject names the file
};

struct RecoveryResult {
  RecoveryStatus status = RecoveryStatus::kNothing;
  std::wstring subject;  // UTF-16, full path
};

// Held by whatever writes a folder from a record or creates one: an install, a recovery, a wait
// for both to end (the program's shutdown). Two never work on one folder at once.
std::recursive_mutex& PluginWritesLock();

// folder: ANSI code page, with or without a trailing "\". Costs one look for the record when there
// is none; with one, the folder is resolved then.
RecoveryResult RecoverInterruptedInstall(const std::string& folder);

// The install is whole: removes what of the earlier version the record lists beside it (kept-back
// copies, a swapped folder's earlier tree) and, when nothing is left, the record. root: folder as
// the install resolved it when it began.
RecoveryResult CompleteInstall(const base::ResolvedFolder& root, const std::string& folder,
                               const InstallJournal& journal);

// Puts the earlier version back as the record lists it, the record then removed; for an install
// that failed on its way, its own handles closed. folder: with a trailing "\".
RecoveryResult UndoInstall(const base::ResolvedFolder& root, const std::string& folder, const InstallJournal& journal);
