#pragma once
// The install's plan (computed once by PlanInstall, install_plan.h, and carried whole through the
// writes, the undo, the recovery and the finishing step), and its record: the plan on disk, kept at
// the top of the folder it writes into (the same volume), written whole and flushed before the
// first change and removed when the folder holds one version whole again. The record code only
// writes and reads the plan. A process that stops halfway leaves it for the recovery
// (install_recovery.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/reached_path.h"

struct PlannedFile {
  std::string path;  // relative to the folder, ANSI code page; staged and kept names add a suffix
  bool replaces = false;  // a file was there when the install began
  uint64_t size = 0;      // of the new file
  uint32_t crc = 0;       // of the new file's data
  // Below the swapped folder: written under its final name into the folder's fresh sibling, in
  // place once the two folders have swapped.
  bool swapped = false;
  uint32_t oldAttributes = 0;  // of the file it replaces; the install's own, not in the record
};

struct InstallPlan {
  std::vector<std::string> createdFolders;  // relative, parents before their children
  std::vector<PlannedFile> files;
  // A folder replaced whole by a fresh sibling (its name + the staged suffix) that holds the new
  // version and what the package does not name; "" when none. The earlier tree goes aside under the
  // kept suffix and is deleted from the lists below.
  std::string swapFolder;
  bool swapHadEarlier = false;          // the folder was there when the install began
  std::vector<std::string> earlierFiles;    // relative to swapFolder
  std::vector<std::string> earlierFolders;  // relative to swapFolder, parents first
  // Relative to swapFolder: earlier files the package does not name, the user's. Moved from the
  // earlier tree into the new one once the folders have swapped (so they keep what they are), put
  // back by an undo, and never deleted with the earlier tree.
  std::vector<std::string> carriedFiles;
  // Binds the record to the install that wrote it: the same text is in the fresh sibling's install
  // id file (kInstallIdName), written before anything else in it. A folder that carries it is this
  // install's whole; one that does not is judged file by file. "" in a record of an earlier
  // release, which wrote none.
  std::string installId;
};

// A new install id: 32 hexadecimal digits from the system's random source.
std::string NewInstallId();

// The install id file inside folder (a path without a trailing "\").
std::string InstallIdPath(const std::string& folder);
// The text of the install id file inside folder, read through a handle checked to reach its own
// path below root (at most 64 bytes); nothing when there is none to read.
std::optional<std::string> InstallIdIn(const base::ResolvedFolder& root, const std::string& folder);
// Whether folder holds the id file of the install with id; never for an empty id.
bool CarriesInstallId(const base::ResolvedFolder& root, const std::string& folder, const std::string& id);

// folder: with a trailing "\".
std::string JournalPath(const std::string& folder);

// Writes the record whole and flushes it to disk, in place of one that a recovery left for copies
// beside a whole version; false, and no record, when it could not be (the last error
// base::kLeadsElsewhere when a link lies under the record's name).
bool WriteJournal(const std::string& folder, const InstallPlan& journal);

enum class JournalState {
  kNone,     // no record: no install was interrupted here
  kCut,      // a record without its end line: journal holds the sound lines before the cut
  kWhole,
  kBlocked,  // a record that cannot be opened now (another program holds it): nothing can be decided
  kDamaged,  // not a record this program wrote: too large, a line or a name it never writes, a
             // folder under its name. Nothing in it may be acted on.
  kLink,     // a link under the record's name: no record, and nothing the program may move or delete
};
// The record is read as untrusted input: any program of the user can write the folder. Every name
// must be a plain relative name below the folder, as an install writes it: no "..", no drive, no
// ":", nothing absolute; the swapped folder only the plug-in's own. What a record may then touch is
// bounded by bytes, not names: the recovery deletes or replaces only what it can prove the
// install wrote (install_recovery.h).
JournalState ReadJournal(const std::string& folder, InstallPlan& journal);

// The most a record may hold: a package's entries and an earlier tree, with room to spare.
constexpr size_t kMaxJournalBytes = size_t{16} << 20;
constexpr size_t kMaxJournalLines = 3 * 65536 + 16;

// A record that is not to be trusted, or a folder under its name, moved aside to kSetAsideName (an
// earlier file there replaced), so that it is never acted on and no longer stops an install;
// through its checked handle, so that a link is never moved. True when moved.
bool SetJournalAside(const std::string& folder);

// True also when the name is a link, which is no record of an install's and stays.
bool RemoveJournal(const std::string& folder);
