#pragma once
// Where a handle really leads: the one check that a file or folder opened by path is the one the
// path names, and that it lies under a folder as that folder was when the work began.
#include <windows.h>

#include <optional>
#include <string>

namespace base {

// The path the system reaches through handle, links and junctions followed and long names
// used, without the "\\?\" prefix ("\\?\UNC\" becomes "\\"); "" when it cannot be had (Wine
// gives none past MAX_PATH, whatever the buffer: ResolvedFolder then compares names on the volume).
std::wstring ReachedPath(HANDLE handle);

// True when handle is a junction or another reparse point itself (opened with
// FILE_FLAG_OPEN_REPARSE_POINT), or its attributes cannot be read.
bool IsReparsePointHandle(HANDLE handle);

// Null in the program. Under Wine no handle is a reparse point itself (a Unix link is followed
// even when the open asks not to), so a test sets this to read a handle's attributes as Windows
// would give them for a link opened with FILE_FLAG_OPEN_REPARSE_POINT: the link's own path, with
// FILE_ATTRIBUTE_REPARSE_POINT. It answers the attributes, or nothing to have them read as usual.
using HandleAttributesSeam = std::optional<DWORD> (*)(HANDLE handle);
extern HandleAttributesSeam handleAttributesSeam;

// A folder resolved once: its path as the caller names it and the path it reached then. Links and
// junctions at or above it are followed on purpose: users move AppData to another drive, or share
// one Plugins folder between versions. What lies below it must then be reached without any.
class ResolvedFolder {
 public:
  // Nothing when folder cannot be opened as a folder or where it leads cannot be had. One
  // trailing backslash is dropped. Any length: the wide interface gets its long form.
  static std::optional<ResolvedFolder> Resolve(const std::wstring& folder);

  const std::wstring& Path() const { return path_; }
  // "" when the system gives no full path for the folder (Wine past MAX_PATH).
  const std::wstring& Reached() const { return reached_; }

  // True when path (as the caller opened it, beginning with Path() and a backslash) is reached by
  // handle exactly: handle is no reparse point and leads to Reached() followed by the rest of
  // path, compared without case. False for a link or junction on the way, a file link, a
  // short name that stands for another, or a path not under Path().
  bool ReachesOwnPath(HANDLE handle, const std::wstring& path) const;
  // The same for a file this process has just made with CREATE_NEW, which cannot be a reparse
  // point itself (a link at the name fails the create): only the folders on the way are checked.
  bool ReachesOwnNewPath(HANDLE created, const std::wstring& path) const;
  // True when handle leads to this folder or anywhere below it.
  bool ReachesInside(HANDLE handle) const;
  // True when handle leads to this folder itself, as it did when it was resolved.
  bool IsItself(HANDLE handle) const;

 private:
  ResolvedFolder(std::wstring path, std::wstring reached, DWORD volume, std::wstring onVolume)
      : path_(std::move(path)), reached_(std::move(reached)), volume_(volume), onVolume_(std::move(onVolume)) {}
  // Whether handle leads to the folder followed by rest ("" or "\\" and names; below it too with
  // orBelow): by full paths where the system gives both, else by the names on the folder's volume.
  bool Leads(HANDLE handle, const std::wstring& rest, bool orBelow) const;
  std::wstring path_;
  std::wstring reached_;
  DWORD volume_;          // the serial number of the folder's volume
  std::wstring onVolume_;  // its path on that volume ("" for the volume's root)
};

}  // namespace base
