#pragma once
// The bounds of a package beyond its directory's form: how many entries, how much they unpack to,
// and that no two entries' data, nor an entry's data and the directory, share a byte. Without
// them a small file can name one stream of data many times over and fill the disk.
#include <windows.h>

#include <cstdint>
#include <vector>

class FileWindow;

// More entries than this, or more bytes unpacked in all, and the package is refused.
constexpr uint64_t kMaxPackageEntries = 65535;
constexpr uint64_t kMaxUnpackedBytes = uint64_t{4} << 30;

// One entry as the central directory gives it.
struct EntrySpan {
  uint64_t localOffset = 0;
  uint64_t compressedSize = 0;
  uint64_t unpackedSize = 0;
};

// True when the unpacked sizes together stay within kMaxUnpackedBytes and each entry's local
// header (read here for its name and extra lengths) and data lie between 0 and directoryOffset,
// apart from every other entry's, the first at offset 0. Reorders spans.
bool EntriesLieApart(FileWindow& file, std::vector<EntrySpan>& spans, uint64_t directoryOffset);
