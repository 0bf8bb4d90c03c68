#pragma once
// Steps on one file by its name that another program may refuse for a moment: virus scanners open
// freshly written and about-to-be-replaced files briefly, often without sharing. Such a step is
// tried again for about two seconds before it counts as failed.
#include <windows.h>

#include <functional>
#include <string>

enum class FileStep {
  kOpenToMove,  // the open of a file that is to be renamed or deleted
  kPutBack,     // a kept-back file renamed to its own name again
  kRemove,      // a copy of the install's deleted
  kFolderSwap,  // a folder renamed to or from its staged or kept-back name; path: its name before
  kSetAside,    // a record that cannot be trusted moved aside
  kCheckHeld,   // a file the recovery will move, opened without sharing before its first step
  kFlush,       // a new file's data written through to the disk: the per-file way's before its
                // rename makes it live, the swapped folder's before any earlier byte is deleted
  kPlace,       // a staged file renamed to its final name
  kRemoveRecord,  // the record removed: the folder holds one version whole
};

// Null in the program. A test build's test sets it to make a step fail as the platform would: a
// nonzero answer fails that try with that error.
using FileStepFault = DWORD (*)(FileStep step, const std::string& path);
extern FileStepFault fileStepFault;

// A sharing, lock or access error: another program holds the file, which may pass.
bool IsBriefHold(DWORD error);

// Runs step until it works, again while it fails with a brief hold, about two seconds in all. The
// last error is that of the last try.
bool Retried(FileStep kind, const std::string& path, const std::function<bool()>& step);

// The data of the open file (named path) written through to the disk: a kFlush step.
bool FlushedToDisk(HANDLE file, const std::string& path);
// Null in the program. A test build's test sets it to see each flush that worked, with the handle
// it went through: the seam above sees the step, this the flush itself.
using FlushObserver = void (*)(HANDLE file, const std::string& path);
extern FlushObserver flushObserver;
