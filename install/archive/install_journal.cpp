/*
 * Turns an InstallJournal into lines of text tagged by their first letter, and back, and keeps
 * that text on disk. Writing builds the whole text in memory before the file is created; reading
 * reports a whole record only after it has met the end line. Writing and removing act through
 * handles checked against the resolved folder, while the reading open and the removal are tried
 * again during a brief hold.
 */
#include "install/archive/install_journal.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include <optional>

#include "base/handles.h"
#include "base/reached_path.h"
#include "base/text.h"
#include "install/archive/file_steps.h"
#include "base/own_item.h"
#include "install/archive/install_suffixes.h"

namespace {

// One line per item, fields apart by tabs, which no checked entry name holds; the last line says
// the record is whole.
constexpr char kHeader[] = "vq-journal 1";
constexpr char kEnd[] = "end";

// A replaced file of 1500 bytes with checksum 0xabc gives the fields F, 1, 1500, 00000abc and then
// the path. Swapped takes precedence: such a file is written as 2, and its replaces flag is not
// kept.
std::string FileLine(const JournalFile& file) {
  char fields[64];
  std::snprintf(fields, sizeof fields, "F\t%d\t%llu\t%08lx\t", file.swapped ? 2 : file.replaces ? 1 : 0,
                static_cast<unsigned long long>(file.size), static_cast<unsigned long>(file.crc));
  return fields + file.path + "\n";
}

// In the line "F 1 1500 00000abc name", with tabs between the fields, a is 3, b is 8 and c is 17,
// so the path starts at 18. A missing tab carries npos on to c, which the check below refuses, as
// it does an empty path.
bool ParseFile(const std::string& line, JournalFile& file) {
  // F \t replaces \t size \t crc \t path
  size_t a = line.find('\t', 2), b = a == std::string::npos ? a : line.find('\t', a + 1),
         c = b == std::string::npos ? b : line.find('\t', b + 1);
  if (line.size() < 2 || line[1] != '\t' || c == std::string::npos || c + 1 >= line.size()) return false;
  file.replaces = line.compare(2, a - 2, "1") == 0;
  file.swapped = line.compare(2, a - 2, "2") == 0;
  file.size = std::strtoull(line.substr(a + 1, b - a - 1).c_str(), nullptr, 10);
  file.crc = static_cast<uint32_t>(std::strtoul(line.substr(b + 1, c - b - 1).c_str(), nullptr, 16));
  file.path = line.substr(c + 1);
  return true;
}

}  // namespace

std::string JournalPath(const std::string& folder) { return folder + kJournalName; }

bool WriteJournal(const std::string& folder, const InstallJournal& journal) {
  std::string text = std::string(kHeader) + "\n";
  if (!journal.swapFolder.empty())
    text += std::string("S\t") + (journal.swapHadEarlier ? "1" : "0") + "\t" + journal.swapFolder + "\n";
  // The order within each list must survive: the recovery walks both folder lists backwards, so
  // that children are removed before their parents.
  for (const std::string& earlier : journal.earlierFolders) text += "P\t" + earlier + "\n";
  for (const std::string& earlier : journal.earlierFiles) text += "O\t" + earlier + "\n";
  for (const std::string& created : journal.createdFolders) text += "D\t" + created + "\n";
  for (const JournalFile& file : journal.files) text += FileLine(file);
  text += std::string(kEnd) + "\n";

  // A record that a recovery left is replaced; a link under the record's name is not written
  // through, nor deleted.
  const std::string path = JournalPath(folder);
  std::optional<base::ResolvedFolder> root = base::ResolvedFolder::Resolve(base::FromAnsi(folder));
  if (!root) return false;
  base::CheckedOpen record = base::CreateOwnNew(*root, path);
  if (!record && record.error == ERROR_FILE_EXISTS) {
    base::CheckedOpen left = base::OpenOwnToMove(*root, path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!left || !base::DeleteOnClose(left.handle.get(), FILE_ATTRIBUTE_READONLY)) {
      // A failed open carries its error in left; a failed delete leaves it only as the last error.
      SetLastError(left.error ? left.error : GetLastError());
      return false;
    }
    // The name is free only once this handle is closed, so the close has to come before the second
    // create.
    left.handle.reset();
    record = base::CreateOwnNew(*root, path);
  }
  if (!record) {
    SetLastError(record.error);
    return false;
  }
  DWORD written = 0;
  // The flush counts towards success, since the install may change files only when the record is
  // sure to be on disk.
  bool whole = WriteFile(record.handle.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
               written == text.size() && FlushFileBuffers(record.handle.get());
  if (!whole) base::DeleteOnClose(record.handle.get(), 0);
  return whole;
}

// The lists are filled while the lines are read, so after kUnread they can hold part of a record;
// use them only after kWhole.
JournalState ReadJournal(const std::string& folder, InstallJournal& journal) {
  journal = {};
  const std::string path = JournalPath(folder);
  base::UniqueFile record;
  bool opened = Retried(FileStep::kOpenToMove, path, [&] {
    record.reset(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(record);
  });
  DWORD error = GetLastError();
  // Only a missing file or folder proves that there is no record. After any other error one may
  // exist, and the recovery stops without touching anything.
  if (!opened)
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? JournalState::kNone : JournalState::kBlocked;
  std::string text;
  char chunk[8192];
  DWORD read = 0;
  while (ReadFile(record.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) text.append(chunk, read);

  bool headed = false, ended = false;
  size_t start = 0;
  while (start < text.size() && !ended) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) break;  // a last line without its end: cut short
    std::string line = text.substr(start, stop - start);
    start = stop + 1;
    if (!headed) {
      if (line != kHeader) return JournalState::kUnread;
      headed = true;
    } else if (line == kEnd) {
      ended = true;
    } else if (line.rfind("D\t", 0) == 0 && line.size() > 2) {
      journal.createdFolders.push_back(line.substr(2));
    } else if (line.rfind("S\t", 0) == 0 && line.size() > 4 && line[3] == '\t') {
      // The flag is at index 2, its tab at 3, and the folder name runs from 4 to the end.
      journal.swapHadEarlier = line[2] == '1';
      journal.swapFolder = line.substr(4);
    } else if (line.rfind("P\t", 0) == 0 && line.size() > 2) {
      journal.earlierFolders.push_back(line.substr(2));
    } else if (line.rfind("O\t", 0) == 0 && line.size() > 2) {
      journal.earlierFiles.push_back(line.substr(2));
    } else {
      // Lines that matched no tag above end up here too, such as a "D" line with an empty name,
      // and make the whole record unread.
      JournalFile file;
      if (line.rfind("F\t", 0) != 0 || !ParseFile(line, file)) return JournalState::kUnread;
      journal.files.push_back(std::move(file));
    }
  }
  // An empty file or a header alone gets here with ended still false.
  return ended ? JournalState::kWhole : JournalState::kUnread;
}

bool RemoveJournal(const std::string& folder) {
  const std::string path = JournalPath(folder);
  std::optional<base::ResolvedFolder> root = base::ResolvedFolder::Resolve(base::FromAnsi(folder));
  if (!root) return false;
  return Retried(FileStep::kRemove, path, [&] {
    base::CheckedOpen record = base::OpenOwnToMove(*root, path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (record.elsewhere) return true;  // no record of the install's: left alone
    if (!record) {
      // Retried decides from the last error whether to try again, so the error of the open is
      // handed on. A record already gone counts as removed.
      SetLastError(record.error);
      return record.error == ERROR_FILE_NOT_FOUND;
    }
    return base::DeleteOnClose(record.handle.get(), FILE_ATTRIBUTE_READONLY);
  });
}
