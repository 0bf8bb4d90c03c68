#pragma once
// What an extraction says when it stops: what failed, what it is about and the system's error,
// taken where it failed. The one failure value from the disk to the page, which words it.
#include <windows.h>

#include <string>

enum class ExtractStatus {
  kDone,
  kTargetMissing,  // the target folder is not there
  kNotWhole,       // the file is not one whole archive: a download cut short or damaged
  kDamaged,        // an entry's data is damaged; subject: the entry's name
  kNameRefused,    // an entry's name, or where it would go, is not allowed; subject: the name
  kNoSpace,        // the package is larger than the free space of the target drive
  kFileInUse,      // a file to be replaced is held open by another program; subject: its path
  kCannotWrite,    // a file or folder cannot be written; subject: its path
  kReparsePoint,   // a junction or link lies on a path the package writes to; subject: its path
  kRestoreIncomplete,  // a failed or interrupted install could not put back all earlier files;
                       // subject: the file. Its record stays for the next start.
  kShortNameClash,     // an entry's name is the short (8.3) name of another file or folder there,
                       // which it would overwrite; subject: that item's path
  kBusy,               // another copy of the program is writing this Plugins folder; subject: the folder
};

struct ExtractResult {
  ExtractStatus status = ExtractStatus::kDone;
  std::wstring subject;  // UTF-16: the entry, file or folder concerned
  DWORD error = 0;       // the Win32 error of the step that failed, where there was one
  explicit operator bool() const { return status == ExtractStatus::kDone; }
};
