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
};

struct InstallJournal {
  std::vector<std::string> createdFolders;  // relative, parents before their children
  std::vector<JournalFile> files;
};

// folder: with a trailing "\".
std::string JournalPath(const std::string& folder);

// Writes the record whole and flushes it to disk, in place of one that a recovery left for copies
// beside a whole version; false, and no record, when it could not be.
bool WriteJournal(const std::string& folder, const InstallJournal& journal);

enum class JournalState {
  kNone,     // no record: no install was interrupted here
  kUnread,   // a record that ends early: written by an install stopped before its first change
  kWhole,
  kBlocked,  // a record that cannot be opened: nothing can be decided now
};
JournalState ReadJournal(const std::string& folder, InstallJournal& journal);

bool RemoveJournal(const std::string& folder);
