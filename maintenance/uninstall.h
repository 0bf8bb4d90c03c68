#pragma once
// Removing the plug-in from both Plugins folders of a version.
#include <functional>
#include <string>
#include <vector>

enum class UninstallResult {
  kNotInstalled,
  kSketchUpRunning,
  kCancelled,
  kConfirmed,       // the checks passed and the user agreed: the removal may run
  kDone,
  kFailed,          // subject: the first file or folder that could not be deleted
  kStoppedByLink,   // subject: the link
  kBusy,            // another copy of the program writes a folder: nothing was deleted
  kCannotLock,      // a folder's lock file could not be made: nothing was deleted; subject: the file
  kRecoveryFailed,  // an install that stopped halfway could not be finished or undone: nothing was
                    // deleted; subject: the file it could not move
};

// One Plugins folder that the uninstall holds for itself while it removes the plug-in there.
struct UninstallFolder {
  std::wstring folder;
  // An install's copies beside the plug-in (a kept or staged loader, a kept or staged folder): a
  // record left behind would put one back, so they go first, and the plug-in only once they have.
  std::vector<std::wstring> copies;
  std::wstring record;  // the install's record there; it goes last
};

// What the hold found: kConfirmed when held (folders: those the removal may touch, plug-in folder 1
// first); else kBusy, kCannotLock or kRecoveryFailed with its subject.
struct FolderHold {
  UninstallResult result = UninstallResult::kConfirmed;
  std::wstring subject;
  std::vector<UninstallFolder> folders;
  // What the hold's recovery of an interrupted install did that the user should hear of: said with
  // the uninstall's own outcome, once.
  std::wstring notice;
};

// Holds the entry's Plugins folders against every other writer, in this process and in others,
// finishes or undoes an install that stopped halfway there, and runs removal while it still holds
// them, only when all of that worked. The main window supplies it: this folder knows no install.
using HoldPluginFolders = FolderHold (*)(const std::wstring& entry,
                                         const std::function<void(const FolderHold&)>& removal);

// What is left in one Plugins folder after its cleaning, read from the disk afterwards.
struct FolderCleanup {
  std::wstring folder;
  bool copiesGone = true;
  bool loaderGone = false;
  bool subfolderGone = false;
  bool recordGone = true;
  bool linkFound = false;  // a link or junction stopped a deletion: it and what lies behind it stay
  std::wstring stoppedAt;  // the first item that could not be deleted, or the link
  bool Clean() const { return copiesGone && loaderGone && subfolderGone && recordGone; }
};

struct UninstallOutcome {
  UninstallResult result = UninstallResult::kNotInstalled;
  std::wstring subject;                // what the result names, see UninstallResult
  std::vector<FolderCleanup> cleaned;  // in the order cleaned: plug-in folder 1 before 2
  std::wstring notice;                 // FolderHold::notice
};

// Cleans one Plugins folder, by handles (maintenance/links.h): the install's copies first, and
// when one stays nothing more; then the loader file and the plug-in subfolder; the record last,
// once no copy is left for it to put back and the plug-in is gone. A read-only file is made
// writable through its checked handle. Nothing is deleted through a link: a linked loader file
// stays, and so does a subfolder that is a link or holds one, whole. betweenWalks runs after the
// subfolder has been checked and before anything in it is deleted.
FolderCleanup CleanPluginFolder(const UninstallFolder& held, const std::function<void()>& betweenWalks = {});

// The uninstall's own checks, on the window's thread, in order: nothing when the plug-in is not
// installed for the entry, nothing while SketchUp runs, nothing unless confirm() agrees. kConfirmed
// when the removal may follow.
UninstallResult CheckUninstall(const std::wstring& entry, const std::function<bool()>& confirm);

// The removal, on any thread: under hold, cleans each held folder that holds the loader file at
// that moment. Done only when every cleaned folder is clean; StoppedByLink when a link kept
// something in place.
UninstallOutcome RemovePlugin(const std::wstring& entry, HoldPluginFolders hold);

// Both in one, on the calling thread.
UninstallOutcome UninstallPlugin(const std::wstring& entry, const std::function<bool()>& confirm,
                                 HoldPluginFolders hold);
