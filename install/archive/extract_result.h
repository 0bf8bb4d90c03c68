#pragma once
// What an extraction says when it stops: a status and, where there is one, what it is about.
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
  explicit operator bool() const { return status == ExtractStatus::kDone; }
};
