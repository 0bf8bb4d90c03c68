#pragma once
// The end record of a zip archive, read apart from the zip reader.
#include <cstdint>
#include <optional>
#include <string>

struct ZipEndRecord {
  uint32_t entries = 0;        // total entry count (0xFFFF: see the zip64 record)
  uint32_t directorySize = 0;  // bytes of the central directory
};

// The archive's end record (archivePath in the ANSI code page), found as the zip reader finds it:
// the last signature within the file's final 65535 bytes. Nothing when there is none or it does
// not lie whole in the file with its comment. The reader itself takes the fields of a record cut
// off by the end of the file as zeros, that is as an empty archive, so a download that stopped a
// few bytes short would install nothing and count as a success.
std::optional<ZipEndRecord> WholeZipEndRecord(const std::string& archivePath);
