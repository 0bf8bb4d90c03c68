#pragma once
// The record of an install under way, kept at the top of the folder it writes into (the same
// volume): what the install is about to do, written whole and flushed before its first change and
// removed when the folder holds one version whole again. A process that stops halfway leaves it for
// the recovery (install_recovery.h).
#include <cstdint>
#include <string>
#include <vector>

struct JournalFile {
  std::string path;  // relative to the folder, ANSI code page; staged and kept names add a suffix
  bool replaces = false;  // a file was there when the install began
  uint64_t size = 0;      // of the new file
  uint32_t crc = 0;       // of the new file's data
  // Below the swapped folder: written under its final name into the folder's fresh sibling, in
  // place once the two folders have swapped.
  bool swapped = false;
};

struct InstallJournal {
  std::vector<std::string> createdFolders;  // relative, parents before their children
  std::vector<JournalFile> files;
  // A folder replaced whole by a fresh sibling (its name + the staged suffix) that holds the new
  // version and what the package does not name; "" when none. The earlier tree goes aside under the
  // kept suffix and is deleted from the lists below.
  std::string swapFolder;
  bool swapHadEarlier = false;          // the folder was there when the install began
  std::vector<std::string> earlierFiles;    // relative to swapFolder
  std::vector<std::string> earlierFolders;  // relative to swapFolder, parents first
};

// folder: with a trailing "\".
std::string JournalPath(const std::string& folder);

// Writes the record whole and flushes it to disk, in place of one that a recovery left for copies
// beside a whole version; false, and no record, when it could not be (the last error
// base::kLeadsElsewhere when a link lies under the record's name).
bool WriteJournal(const std::string& folder, const InstallJournal& journal);

enum class JournalState {
  kNone,     // no record: no install was interrupted here
  kUnread,   // a record that ends early: written by an install stopped before its first change
  kWhole,
  kBlocked,  // a record that cannot be opened: nothing can be decided now
};
JournalState ReadJournal(const std::string& folder, InstallJournal& journal);

// True also when the name is a link, which is no record of an install's and stays.
bool RemoveJournal(const std::string& folder);
