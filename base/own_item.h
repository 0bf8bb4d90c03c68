#pragma once
// The plug-in's files and folders opened by name for a rename or a deletion, and kept only when
// the name still reaches that very item below the Plugins folder as it was resolved when the work
// began (the install and the uninstall both). Through a file link, or a folder swapped for a link after the layout was checked, a
// rename or a delete by handle acts on whatever the link leads to.
#include <windows.h>

#include <string>

#include "base/handles.h"
#include "base/reached_path.h"

namespace base {

// The error a checked open gives for a name that leads elsewhere.
constexpr DWORD kLeadsElsewhere = ERROR_REPARSE_TAG_MISMATCH;

struct CheckedOpen {
  UniqueFile handle;  // empty unless opened and reaching its own path
  bool elsewhere = false;   // opened, but the name leads elsewhere: let go at once, to be left alone
  DWORD error = 0;          // of the open that failed
  explicit operator bool() const { return static_cast<bool>(handle); }
};

// The file or folder at path (ANSI or UTF-16, any length), for its rename and deletion, sharing share (nothing: the
// held-file check); never through a link at the name itself. One try: callers that wait out brief
// holds retry it.
CheckedOpen OpenOwnToMove(const ResolvedFolder& root, const std::string& path, DWORD share = 0);
CheckedOpen OpenOwnToMove(const ResolvedFolder& root, const std::wstring& path, DWORD share = 0);

// 0 when the item at path is free to move: no other program has it open (an open for delete
// access that shares nothing succeeds; on Windows one open file below a folder stops the folder's
// rename) and it is no link itself (else kLeadsElsewhere). The folders on the way are not checked:
// the caller checks each once, in place of a path check per file.
DWORD HeldOrLink(const std::string& path);

// The file at path (ANSI) for writing its data through to the disk, sharing everything (a reader
// does not stop the flush, one that shares nothing does); never through a link at the name itself.
CheckedOpen OpenOwnToFlush(const ResolvedFolder& root, const std::string& path);

// A new file at path for writing; a name already taken fails (ERROR_FILE_EXISTS). A new file that
// leads elsewhere is removed again at once, empty as it is.
CheckedOpen CreateOwnNew(const ResolvedFolder& root, const std::string& path);

// Holds the folder at path (the resolved folder itself or one below it) while its items are
// renamed: they can be, it cannot (on Windows a folder open without delete sharing is not renamed
// or replaced).
CheckedOpen HoldOwnFolder(const ResolvedFolder& root, const std::string& path);

// Renames the open file or folder to path; replace: an item already there goes, else it stops the
// rename.
bool RenameTo(HANDLE item, const std::string& path, bool replace);

// The open file goes when its handle closes; a read-only file is made writable first.
bool DeleteOnClose(HANDLE file, DWORD attributes);

}  // namespace base
