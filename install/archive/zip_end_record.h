#pragma once
// Whether a file is one whole zip archive, read apart from the zip reader.
#include <cstdint>
#include <optional>
#include <string>

struct ZipEndRecord {
  uint64_t entries = 0;        // from the zip64 end record where there is one
  uint64_t directorySize = 0;  // bytes of the central directory
};

// The archive's end record (archivePath in the ANSI code page) when the file is the archive and
// nothing else; nothing otherwise. The end record is found as the zip reader finds it, the last
// signature within the file's final 65535 bytes, and must end the file with its comment. The
// central directory (its place and size from the zip64 end record where a locator precedes the end
// record) must end exactly where that record begins and hold exactly the entries it counts, and the
// lowest local-header offset it names must be 0, where a local header begins. Bounded besides
// (zip_entry_ranges.h): at most 65,535 entries and 4 GiB unpacked, and no two entries' data, nor an
// entry's data and the directory, overlapping. The directory is read through a window of bounded
// size, so that a refusal costs little time and memory whatever the file's size.
//
// The reader is more lenient: it takes a record cut off by the end of the file as an empty
// archive, and bytes before the archive as a prefix to skip, so that a download cut right after a
// stored inner archive opens as that inner archive with sound checksums.
std::optional<ZipEndRecord> WholeZipEndRecord(const std::string& archivePath);
