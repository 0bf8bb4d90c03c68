#pragma once
// Turning an archive entry's stored name into a path that stays inside the extraction folder.
#include <optional>
#include <string>
#include <vector>

// Stored names longer than this are refused, never cut.
constexpr size_t kMaxEntryNameBytes = 512;

// A checked entry name: its parts in the ANSI code page, each a plain file or folder name as the
// file system will store it (trailing dots and spaces already dropped), and the same in UTF-16.
struct EntryPath {
  std::vector<std::string> parts;
  std::vector<std::wstring> wideParts;
  bool isFolder = false;  // the stored name ended with a separator

  // The parts joined with "\", without a trailing separator.
  std::string Joined() const;
  std::wstring WideJoined() const;
};

// Checks a stored entry name (its bytes exactly as stored, utf8Flag = general-purpose bit 11)
// and gives its path relative to the extraction folder, or nothing when the name is refused:
// absolute, drive, device, UNC or "\\?\" forms, ".." or empty parts, reserved device names,
// characters that Windows does not allow in names, a zero byte, more than kMaxEntryNameBytes
// bytes, bytes that are not valid in their encoding, or characters the ANSI code page cannot
// hold. "/" and "\" both separate parts; splitting is done on characters, so a double-byte
// character whose second byte is 0x5C stays whole.
std::optional<EntryPath> CheckedEntryPath(const std::string& rawName, bool utf8Flag);
