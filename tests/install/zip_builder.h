#pragma once
// Small zip archives made on the fly for the extraction tests, sound or deliberately broken.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ziptest {

struct DosTime {
  int year = 2021, month = 3, day = 4, hour = 5, minute = 6, second = 8;  // seconds are stored halved
};

enum class Damage {
  kNone,
  kInvalidBlock,  // the deflate stream starts with a block of the reserved type
  kFlipMiddle,    // bytes in the middle of the compressed data inverted
};

struct ZipEntry {
  std::string name;  // stored bytes, exactly
  std::string data;  // uncompressed
  bool deflate = true;
  bool utf8 = false;                   // general-purpose bit 11
  uint32_t externalAttributes = 0x20;  // FILE_ATTRIBUTE_ARCHIVE
  DosTime time;
  bool zip64 = false;  // sizes and offset only in a zip64 extra field

  // Faults, stored in both the local header and the central directory.
  std::optional<uint32_t> crc;                 // instead of the data's checksum
  std::optional<uint64_t> declaredSize;        // instead of data.size()
  std::optional<uint64_t> declaredCompressed;  // instead of the compressed length
  std::optional<uint16_t> method;              // instead of 0 or 8
  std::optional<uint32_t> dosDateTime;         // instead of time
  bool encryptedFlag = false;                  // general-purpose bit 0, data left plain
  Damage damage = Damage::kNone;
  // Central-directory entry only, pointing at the local header and data of an earlier entry
  // (whose name must have the same length): the overlapping-entries bomb.
  std::optional<size_t> sharesDataOf;
  // Compressed data given directly (deflate stream or stored bytes), instead of compressing data.
  std::optional<std::string> compressed;
};

struct ZipOptions {
  bool zip64EndRecords = false;  // zip64 end record and locator; 16/32-bit end fields all ones
  std::string comment;           // the archive's comment, after the end record
};

// A file entry with its data, deflated unless said otherwise.
ZipEntry File(const std::string& name, const std::string& data, bool deflate = true);

// UTF-8 bytes of a name, as archives with the UTF-8 flag store it.
std::string Utf8(const std::wstring& text);

std::string BuildZip(const std::vector<ZipEntry>& entries, const ZipOptions& options = {});

// Raw deflate of size zero bytes, compressed in pieces so that a large size costs little memory.
std::string DeflatedZeros(uint64_t size);

uint32_t Crc32Of(const std::string& data);
// The checksum of size zero bytes.
uint32_t Crc32OfZeros(uint64_t size);

}  // namespace ziptest
