#pragma once
// Extracting the plug-in package, a zip archive, into a Plugins folder.
#include <functional>
#include <memory>
#include <string>

#include "install/archive/extract_result.h"
#include "install/archive/install_recovery.h"

// Extracts every entry of the archive at archivePath into targetFolder, both in the ANSI code
// page; targetFolder must exist and may end with one "\" or "/". password is null when absent.
// The result is exactly one of two: the earlier content of the folder, byte for byte with its
// attributes and times, or every entry of the package in place. What the package does not name
// stays as it is.
//
// Before anything is written: the file must be the whole archive and nothing else
// (WholeZipEndRecord; kNotWhole); every entry name is checked (CheckedEntryPath), no two entries
// for one file (compared without case; repeated folder entries are harmless), no file where a
// folder goes, in the package or already on disk, no name of an install's own staged or kept-back
// copies, and paths within the system's path limit (kNameRefused); no junction or link inside the
// folder on a path the package writes to (kReparsePoint); no name that is the short (8.3) name of
// another item there (kShortNameClash); only stored or deflated data, no
// encrypted entry without a password and a valid date (kDamaged); the declared sizes together
// within the free space of the target drive (kNoSpace). What is on disk is read with one listing
// per folder the package touches.
//
// The folder is resolved once, when the extraction begins, links at or above it followed; every
// file the install creates, moves aside or deletes is opened first and must reach its own path
// below it, and the folders whose items are renamed are checked and held during the renames. A name
// that leads elsewhere stops the install (kReparsePoint, nothing changed).
//
// Then each file is written beside its place under a staged name (staged_install.h), its data
// checked against the declared size and checksum as it streams in 8192-byte chunks (kDamaged), its
// date and time (local) as last-write time and its attributes set on the open file. Only when all
// are written are they moved into place, the files they replace first moved aside and kept until
// the last move: one that another program holds fails there (kFileInUse), and every failure puts
// the earlier files back and removes the staged copies and the folders this install created
// (kCannotWrite with the file or folder). Staged or kept-back copies that a killed install left in
// those folders are removed first. Done also for an archive without entries.
//
// An update that swapped in the plug-in's own folder let its new files go live unflushed: their
// flushes and then the removal of the earlier version are left to FinishInstall
// (install_recovery.h), with the folder still held and the plan, on any thread (a kill or a power
// cut before it ends is harmless: the next start finishes it from the record, or puts the earlier
// version back). With finishLater, *finishLater receives that step when one is left (the folder
// stays held until it has run or is dropped); without, it is done before the return, as the
// program's background step would.
ExtractResult ExtractZipPackage(const std::string& archivePath, const std::string& targetFolder, const char* password,
                                std::unique_ptr<PendingFinish>* finishLater = nullptr);

// Empty in the program. A test build's test sets it to change the folder at a point of the install,
// as another program could: after the layout is checked, before the first write; and after every
// file is written, before the first rename.
enum class ExtractPoint { kLayoutChecked, kAllStaged };
extern std::function<void(ExtractPoint)> extractPointReached;
