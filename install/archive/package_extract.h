#pragma once
// Extracting the plug-in package, a zip archive, into a Plugins folder.
#include <string>

// Why an extraction stopped. subject (UTF-16) names the entry, file or folder concerned where
// there is one.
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
};

struct ExtractResult {
  ExtractStatus status = ExtractStatus::kDone;
  std::wstring subject;
  explicit operator bool() const { return status == ExtractStatus::kDone; }
};

// Extracts every entry of the archive at archivePath into targetFolder, both in the ANSI code
// page; targetFolder must exist and may end with one "\" or "/". password is null when absent.
//
// The whole archive is checked before anything is written: its end record whole, every entry
// name (CheckedEntryPath), no two entries for one file (compared without case; repeated folder
// entries are harmless) and no file where a folder goes, in the package or already on disk, paths
// within the system's path limit, only stored or deflated data, no encrypted entry without a
// password, a valid date, the declared sizes together within the free space of the target drive,
// and every entry's data read to its end and matched against its declared size and checksum. A
// package that fails any of these leaves the folder exactly as it was.
//
// Then each entry is written: folders with their parents, files created anew (a read-only file
// of an earlier install is replaced), data streamed in 8192-byte chunks, the entry's date and
// time (local) as last-write time, its attributes applied last. Done when every entry was
// written, also for an archive without entries; otherwise why not, including a failure to
// create, write or time an output file (a file left half-written is removed).
ExtractResult ExtractZipPackage(const std::string& archivePath, const std::string& targetFolder, const char* password);
