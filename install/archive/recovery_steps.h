#pragma once
// The looks, moves and removals that the recovery's undo and its finishing step share. Each acts on
// a name only once its handle is checked to reach the install's own item below the folder.
#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "base/reached_path.h"
#include "install/archive/install_journal.h"
#include "install/archive/install_recovery.h"

namespace recovery {

struct Found {
  DWORD attributes = 0;
  uint64_t size = 0;
};

// What the folders of the record's files hold, each listed once: under Wine a look-up by path
// scans the folder, and a recovery after a large update looks at three names per file.
class Listings {
 public:
  std::optional<Found> At(const std::string& path);

 private:
  const std::map<std::wstring, Found>& Of(const std::wstring& folder);

  std::map<std::wstring, std::map<std::wstring, Found>> folders_;
};

bool IsFile(const std::optional<Found>& found);
bool IsFolder(const std::string& path);
bool FolderGone(const std::string& path);
std::string WithSeparator(const std::string& folder);

// The file has the size and the checksum that the record gives its new version.
bool IsWholeNew(const std::string& path, const PlannedFile& file);

// Gone, also when it was not there, or left alone when the name leads elsewhere: then it is no copy
// of the install's. A read-only copy is made writable first.
bool RemoveCopy(const base::ResolvedFolder& root, const std::string& path, DWORD attributes);
// The name opens and reaches another file than its own; one that cannot be opened now is left to
// the step that follows, which waits out a brief hold.
bool LeadsElsewhere(const base::ResolvedFolder& root, const std::string& path);
// Renames the item at from to to, through its handle once it is checked to be its own.
bool MoveOwn(const base::ResolvedFolder& root, const std::string& from, const std::string& to);
// The file at from moved to the first free one of the set-aside names of path (path and the suffix
// kSetAsideSuffix, a number before it when taken); the name it now has, or nothing when it could
// not be moved.
std::optional<std::string> SetAsideFile(const base::ResolvedFolder& root, const std::string& from,
                                        const std::string& path);
bool PutBack(const base::ResolvedFolder& root, const std::string& kept, const std::string& path);
// A folder the record names, removed through its checked handle and only when empty: never one
// that a link leads to.
void RemoveOwnEmptyFolder(const base::ResolvedFolder& root, const std::string& path);

// The swapped folder's fresh sibling and its earlier tree's kept-back name.
std::string SwapStaged(const std::string& folder, const InstallPlan& journal);
std::string SwapKept(const std::string& folder, const InstallPlan& journal);
// Where a swapped file is while its folder's fresh sibling waits.
std::string StagedSwapPath(const std::string& folder, const InstallPlan& journal, const PlannedFile& file);

// The new tree of the swapped folder stands at its final name: it carries the record's install id,
// or, for a record of an earlier release (which wrote none), every new file of it is there at its
// recorded size. Only then may the live folder move aside.
bool NewTreeAtFinal(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal,
                    Listings& disk);
// The fresh sibling is this install's: it carries the install id (a record of an earlier release
// has none, and its sibling's reserved name alone says so).
bool SiblingIsOwn(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal);

// The files the package does not name, from one tree of the swapped folder to the other, each only
// while its place there is free; false when one is still to move.
bool MoveCarried(const base::ResolvedFolder& root, const std::string& from, const std::string& to,
                 const InstallPlan& journal);
// Those files' names, folded for comparison.
std::set<std::wstring> CarriedNames(const InstallPlan& journal);

// What a recovery step comes to, and whether the record may go at its end.
class Outcome {
 public:
  explicit Outcome(RecoveryStatus done) : result_{done, {}} {}
  // An earlier file is not back; error: the failed step's, taken where it is called.
  void Failed(const std::string& path, DWORD error = GetLastError());
  // Neither version can be had for a file: its earlier copy is not there to put back.
  void NeitherWhole(const std::string& path);
  // A copy beside a whole file stays for now: the version is whole, the next start tries again.
  void Left(const std::string& path);
  // A file at a recorded name whose bytes are not the install's: it stays where it is.
  void LeftAlone(const std::string& path);
  // An earlier file renamed from from to to, since its own name is another file's now.
  void SetAside(const std::string& from, const std::string& to);
  bool Incomplete() const { return result_.status == RecoveryStatus::kIncomplete; }
  bool WorkLeft() const { return result_.workLeft; }
  // The record goes only when the folder is one version whole with nothing of the install beside it.
  RecoveryResult Ended(const std::string& folder);

 private:
  RecoveryResult result_;
};

}  // namespace recovery
