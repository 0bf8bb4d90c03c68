#include "install/archive/install_journal.h"

#include <windows.h>
#include <ntsecapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <optional>

#include "base/handles.h"
#include "base/reached_path.h"
#include "base/text.h"
#include "install/archive/file_steps.h"
#include "base/own_item.h"
#include "install/archive/entry_name.h"
#include "discovery/plugin_names.h"

namespace {

// One line per item, fields apart by tabs, which no checked entry name holds; the last line says
// the record is whole.
constexpr char kHeader[] = "vq-journal 1";
constexpr char kEnd[] = "end";

std::string FileLine(const PlannedFile& file) {
  char fields[64];
  std::snprintf(fields, sizeof fields, "F\t%d\t%llu\t%08lx\t", file.swapped ? 2 : file.replaces ? 1 : 0,
                static_cast<unsigned long long>(file.size), static_cast<unsigned long>(file.crc));
  return fields + file.path + "\n";
}

bool AllOf(const std::string& text, const char* allowed) {
  return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

bool ParseFile(const std::string& line, PlannedFile& file) {
  // F \t kind (0 new, 1 replaces a file, 2 in the swapped folder) \t size \t crc \t path
  const size_t a = line.find('\t', 2), b = a == std::string::npos ? a : line.find('\t', a + 1),
               c = b == std::string::npos ? b : line.find('\t', b + 1);
  if (c == std::string::npos || c + 1 >= line.size()) return false;
  const std::string kind = line.substr(2, a - 2), size = line.substr(a + 1, b - a - 1), crc = line.substr(b + 1, c - b - 1);
  if ((kind != "0" && kind != "1" && kind != "2") || !AllOf(size, "0123456789") || size.size() > 19 ||
      crc.size() != 8 || !AllOf(crc, "0123456789abcdef"))
    return false;
  file.replaces = kind == "1";
  file.swapped = kind == "2";
  file.size = std::strtoull(size.c_str(), nullptr, 10);
  file.crc = static_cast<uint32_t>(std::strtoul(crc.c_str(), nullptr, 16));
  file.path = line.substr(c + 1);
  return true;
}

}  // namespace

std::string JournalPath(const std::string& folder) { return folder + kJournalName; }

std::string NewInstallId() {
  unsigned char bytes[16] = {};
  // Without the random source the time and the address still tell two installs apart.
  if (!RtlGenRandom(bytes, sizeof bytes)) {
    const ULONGLONG mixed[2] = {GetTickCount64() ^ GetCurrentProcessId(), reinterpret_cast<UINT_PTR>(bytes)};
    memcpy(bytes, mixed, sizeof bytes);
  }
  std::string id;
  for (unsigned char byte : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    id += hex;
  }
  return id;
}

std::string InstallIdPath(const std::string& folder) { return folder + "\\" + kInstallIdName; }

std::optional<std::string> InstallIdIn(const base::ResolvedFolder& root, const std::string& folder) {
  const std::string path = InstallIdPath(folder);
  base::UniqueFile file(CreateFileW(base::FromAnsi(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file || !root.ReachesOwnPath(file.get(), base::FromAnsi(path))) return std::nullopt;
  char text[64] = {};
  DWORD read = 0;
  if (!ReadFile(file.get(), text, sizeof text, &read, nullptr)) return std::nullopt;
  return std::string(text, read);
}

bool CarriesInstallId(const base::ResolvedFolder& root, const std::string& folder, const std::string& id) {
  return !id.empty() && InstallIdIn(root, folder) == id + "\n";
}

bool WriteJournal(const std::string& folder, const InstallPlan& journal) {
  std::string text = std::string(kHeader) + "\n";
  if (!journal.installId.empty()) text += "I\t" + journal.installId + "\n";
  if (!journal.swapFolder.empty())
    text += std::string("S\t") + (journal.swapHadEarlier ? "1" : "0") + "\t" + journal.swapFolder + "\n";
  for (const std::string& earlier : journal.earlierFolders) text += "P\t" + earlier + "\n";
  for (const std::string& earlier : journal.earlierFiles) text += "O\t" + earlier + "\n";
  for (const std::string& carried : journal.carriedFiles) text += "C\t" + carried + "\n";
  for (const std::string& created : journal.createdFolders) text += "D\t" + created + "\n";
  for (const PlannedFile& file : journal.files) text += FileLine(file);
  text += std::string(kEnd) + "\n";
  // Never a record that its own reading would refuse as too large.
  if (text.size() > kMaxJournalBytes || 3 + journal.files.size() + journal.createdFolders.size() +
                                                journal.earlierFiles.size() + journal.earlierFolders.size() +
                                                journal.carriedFiles.size() + 1 >
                                            kMaxJournalLines) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }

  // A record that a recovery left is replaced; a link under the record's name is not written
  // through, nor deleted.
  const std::string path = JournalPath(folder);
  std::optional<base::ResolvedFolder> root = base::ResolvedFolder::Resolve(base::FromAnsi(folder));
  if (!root) return false;
  base::CheckedOpen record = base::CreateOwnNew(*root, path);
  if (!record && record.error == ERROR_FILE_EXISTS) {
    base::CheckedOpen left = base::OpenOwnToMove(*root, path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!left || !base::DeleteOnClose(left.handle.get(), FILE_ATTRIBUTE_READONLY)) {
      SetLastError(left.error ? left.error : GetLastError());
      return false;
    }
    left.handle.reset();
    record = base::CreateOwnNew(*root, path);
  }
  if (!record) {
    SetLastError(record.error);
    return false;
  }
  DWORD written = 0;
  bool whole = WriteFile(record.handle.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
               written == text.size() &&
               FlushedToDisk(record.handle.get(), path);
  if (!whole) base::DeleteOnClose(record.handle.get(), 0);
  return whole;
}

namespace {

// A relative path of plain parts, exactly as the install writes it: the entry-name check refuses
// "..", ".", empty parts, drives, ":", device names and characters no name may hold, and a path it
// would store differently (a trailing dot or space) is no path the install wrote.
std::optional<EntryPath> PlainPath(const std::string& relative) {
  if (relative.empty() || relative.find('/') != std::string::npos) return std::nullopt;
  std::optional<EntryPath> path = CheckedEntryPath(relative, false);
  if (!path || path->isFolder || path->Joined() != relative) return std::nullopt;
  return path;
}

// One line of the record into journal; false for a line the install never writes.
bool TakeLine(const std::string& line, InstallPlan& journal) {
  if (line.size() < 3 || line[1] != '\t') return false;
  const std::string rest = line.substr(2);
  switch (line[0]) {
    case 'I':
      if (!journal.installId.empty() || rest.size() != 32 || !AllOf(rest, "0123456789abcdef")) return false;
      journal.installId = rest;
      return true;
    case 'D':
      journal.createdFolders.push_back(rest);
      return PlainPath(rest).has_value();
    case 'S':
      if (rest.size() < 3 || (rest[0] != '0' && rest[0] != '1') || rest[1] != '\t' || !journal.swapFolder.empty())
        return false;
      journal.swapHadEarlier = rest[0] == '1';
      journal.swapFolder = rest.substr(2);
      return journal.swapFolder == kPluginFolderName;
    case 'P':
      journal.earlierFolders.push_back(rest);
      return PlainPath(rest).has_value();
    case 'O':
      journal.earlierFiles.push_back(rest);
      return PlainPath(rest).has_value();
    case 'C':
      journal.carriedFiles.push_back(rest);
      return PlainPath(rest).has_value() && !journal.swapFolder.empty();
    case 'F': {
      PlannedFile file;
      if (!ParseFile(line, file)) return false;
      journal.files.push_back(file);
      // A swapped file lies inside the swapped folder, which is named before it.
      if (file.swapped && (journal.swapFolder.empty() || file.path.rfind(journal.swapFolder + "\\", 0) != 0)) return false;
      return PlainPath(file.path).has_value();
    }
    default:
      return false;
  }
}

}  // namespace

JournalState ReadJournal(const std::string& folder, InstallPlan& journal) {
  journal = {};
  const std::string path = JournalPath(folder);
  WIN32_FILE_ATTRIBUTE_DATA found{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &found)) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? JournalState::kNone : JournalState::kBlocked;
  }
  // A folder, a link or a huge file under the record's name was never written by an install.
  if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return JournalState::kLink;
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return JournalState::kDamaged;
  if (found.nFileSizeHigh != 0 || found.nFileSizeLow > kMaxJournalBytes) return JournalState::kDamaged;
  std::optional<base::ResolvedFolder> root = base::ResolvedFolder::Resolve(base::FromAnsi(folder));
  if (!root) return JournalState::kBlocked;
  base::UniqueFile record;
  DWORD openError = 0;
  bool elsewhere = false;
  bool opened = Retried(FileStep::kOpenToMove, path, [&] {
    record.reset(CreateFileW(base::FromAnsi(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    openError = record ? 0 : GetLastError();
    if (record && !root->ReachesOwnPath(record.get(), base::FromAnsi(path))) {
      record.reset();
      elsewhere = true;
      return true;
    }
    SetLastError(openError);
    return static_cast<bool>(record);
  });
  if (elsewhere) return JournalState::kLink;
  if (!opened)
    return openError == ERROR_FILE_NOT_FOUND || openError == ERROR_PATH_NOT_FOUND ? JournalState::kNone
                                                                                   : JournalState::kBlocked;
  std::string text;
  char chunk[65536];
  DWORD read = 0;
  while (ReadFile(record.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) {
    text.append(chunk, read);
    if (text.size() > kMaxJournalBytes) return JournalState::kDamaged;
  }
  if (text.empty()) return JournalState::kCut;  // created, then stopped before a byte was written

  size_t start = 0, lines = 0;
  while (start < text.size()) {
    const size_t stop = text.find('\n', start);
    if (stop == std::string::npos) return JournalState::kCut;  // a last line without its end: cut short
    const std::string line = text.substr(start, stop - start);
    start = stop + 1;
    if (++lines > kMaxJournalLines) return JournalState::kDamaged;
    if (lines == 1) {
      if (line != kHeader) return JournalState::kDamaged;
    } else if (line == kEnd) {
      return start == text.size() ? JournalState::kWhole : JournalState::kDamaged;
    } else if (!TakeLine(line, journal)) {
      return JournalState::kDamaged;
    }
  }
  return JournalState::kCut;
}

bool SetJournalAside(const std::string& folder) {
  std::optional<base::ResolvedFolder> root = base::ResolvedFolder::Resolve(base::FromAnsi(folder));
  if (!root) return false;
  return Retried(FileStep::kSetAside, JournalPath(folder), [&] {
    base::CheckedOpen record =
        base::OpenOwnToMove(*root, JournalPath(folder), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!record) {
      SetLastError(record.error);
      return false;
    }
    return base::RenameTo(record.handle.get(), folder + kSetAsideName, true);
  });
}

bool RemoveJournal(const std::string& folder) {
  const std::string path = JournalPath(folder);
  std::optional<base::ResolvedFolder> root = base::ResolvedFolder::Resolve(base::FromAnsi(folder));
  if (!root) return false;
  return Retried(FileStep::kRemoveRecord, path, [&] {
    base::CheckedOpen record = base::OpenOwnToMove(*root, path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (record.elsewhere) return true;  // no record of the install's: left alone
    if (!record) {
      SetLastError(record.error);
      return record.error == ERROR_FILE_NOT_FOUND;
    }
    return base::DeleteOnClose(record.handle.get(), FILE_ATTRIBUTE_READONLY);
  });
}
