#pragma once
// Reading the plug-in package, a zip archive, through minizip: its entries as the central
// directory lists them, each checked to be one the install can read, and one entry's data
// streamed into a file and checked against its size and checksum. Knows nothing of the folder
// the package goes into.
#include <windows.h>
#include <unzip.h>

#include <memory>
#include <string>
#include <vector>

#include "install/archive/entry_name.h"
#include "install/archive/extract_result.h"

struct ArchiveCloser {
  void operator()(void* archive) const { unzClose(archive); }
};
using UniqueArchive = std::unique_ptr<void, ArchiveCloser>;

struct PackageEntry {
  EntryPath path;
  std::wstring name;  // as stored, for messages
  bool encrypted = false;
  uLong crc = 0;
  ZPOS64_T size = 0;
  FILETIME lastWrite{};  // UTC
  DWORD attributes = 0;  // those a program may set
};

// The count entries of the archive, from its first, or why one cannot be taken: kNotWhole (the
// directory breaks off), kNameRefused (CheckedEntryPath, or a stored name longer than it allows),
// kDamaged (a method other than stored or deflated, an encrypted entry without a password, a date
// that is none, stored data longer or shorter than its size).
ExtractResult ListPackageEntries(unzFile archive, ZPOS64_T count, const char* password,
                                 std::vector<PackageEntry>& entries);

enum class Streamed { kSound, kDamaged, kWriteFailed };

// Reads the current entry to its end in 8192-byte chunks into output, written up to
// kStreamBufferBytes at a time from buffer (the caller's, kept from entry to entry). Sound when it
// read without error and its data has the declared size and checksum; the zip reader alone does not
// tell, as it checks the checksum only of an entry read to its declared size.
constexpr size_t kStreamBufferBytes = 64 * 1024;
Streamed StreamEntry(unzFile archive, const PackageEntry& entry, const char* password, HANDLE output,
                     std::vector<char>& buffer);
