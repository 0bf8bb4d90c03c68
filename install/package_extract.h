#pragma once
// Extracting the plug-in package, a zip archive, into a Plugins folder.
#include <string>

// Extracts every entry of the archive at archivePath into targetFolder, both in the ANSI code
// page; targetFolder must exist and may end with one "\" or "/". password is null when absent.
//
// The whole archive is checked before anything is written: every entry name (CheckedEntryPath),
// no two entries for one file and no entry that is a file where another is a folder (here or
// already on disk), paths within the system's path limit, no encrypted entry without a password,
// the declared sizes together within the free space of the target drive, and every entry's data
// read to its end and matched against its declared size and checksum. A package that fails any
// of these leaves the folder exactly as it was.
//
// Then each entry is written: folders with their parents, files created anew (a read-only file
// of an earlier install is replaced), data streamed in 8192-byte chunks, the entry's date and
// time as last-write time, its attributes applied last. Returns true when every entry was
// written; false on any failure, including one to create, write or time an output file.
bool ExtractZipPackage(const std::string& archivePath, const std::string& targetFolder, const char* password);
