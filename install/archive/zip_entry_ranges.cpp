#include "install/archive/zip_entry_ranges.h"

#include <algorithm>

#include "install/archive/file_window.h"

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kLocalHeaderBytes = 30;

uint64_t Little(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

bool EntriesLieApart(FileWindow& file, std::vector<EntrySpan>& spans, uint64_t directoryOffset) {
  uint64_t unpacked = 0;
  for (const EntrySpan& span : spans) {
    if (span.unpackedSize > kMaxUnpackedBytes - unpacked) return false;
    unpacked += span.unpackedSize;
  }
  std::sort(spans.begin(), spans.end(),
            [](const EntrySpan& a, const EntrySpan& b) { return a.localOffset < b.localOffset; });
  // A first header elsewhere leaves bytes before the archive, which the zip reader would skip.
  if (!spans.empty() && spans.front().localOffset != 0) return false;
  // Where the data of the entries so far ends: the next may begin there at the earliest.
  uint64_t taken = 0;
  for (const EntrySpan& span : spans) {
    if (span.localOffset < taken) return false;
    const unsigned char* header = file.At(span.localOffset, kLocalHeaderBytes);
    if (!header || Little(header, 4) != kLocalSignature) return false;
    const uint64_t headerBytes = kLocalHeaderBytes + Little(header + 26, 2) + Little(header + 28, 2);
    if (span.localOffset > directoryOffset || directoryOffset - span.localOffset < headerBytes ||
        directoryOffset - span.localOffset - headerBytes < span.compressedSize)
      return false;
    taken = span.localOffset + headerBytes + span.compressedSize;
  }
  return true;
}
