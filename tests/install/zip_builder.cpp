/*
 * Builds zip archives in memory, field by field, including ones whose headers contradict their
 * data. BuildZip first writes the local headers and data, noting in a list parallel to the entries
 * what it declared for each, then writes the central directory from that list, and last the end
 * records. Offsets are simply the length of the output so far, so the order of writing is what
 * makes them right. The zero helpers produce checksums and deflate streams for large contents
 * without holding the contents in memory.
 */
#include "install/zip_builder.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace ziptest {
namespace {

constexpr uint32_t kAllOnes32 = 0xFFFFFFFF;
constexpr uint16_t kAllOnes16 = 0xFFFF;

// Low byte first, as zip requires: 0x04034b50 through Put32 becomes 50 4B 03 04. Bits above the
// lowest sixteen are dropped silently.
void Put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void Put64(std::string& out, uint64_t value) {
  Put32(out, static_cast<uint32_t>(value));
  Put32(out, static_cast<uint32_t>(value >> 32));
}

std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  // Negative window bits give bare deflate data without zlib's header and checksum, the form that
  // zip method 8 stores.
  if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound covers the worst case, so one Z_FINISH call can end the stream; total_out then
  // trims the unused rest.
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Changes bytes in place but not the length, so the compressed size that BuildZip takes afterwards
// still fits the data.
void Damaged(std::string& compressed, Damage damage) {
  if (compressed.empty()) return;
  switch (damage) {
    case Damage::kNone:
      break;
    case Damage::kInvalidBlock:
      compressed[0] = static_cast<char>(0xFF);  // final block, type 3: reserved
      break;
    case Damage::kFlipMiddle:
      // Inverts roughly the middle third: of 9 bytes, those at 3 to 6. The + 1 lets even a single
      // byte be inverted.
      for (size_t i = compressed.size() / 3; i < 2 * compressed.size() / 3 + 1 && i < compressed.size(); ++i)
        compressed[i] = static_cast<char>(~compressed[i]);
      break;
  }
}

// The date fills the high half and the time the low half, with seconds in steps of two. 2021-03-04
// 05:06:08 gives date 0x5264 and time 0x28C4, so 0x526428C4; 05:06:09 gives the same.
uint32_t DosDateTime(const DosTime& t) {
  uint32_t time = (t.hour << 11) | (t.minute << 5) | (t.second / 2);
  uint32_t date = ((t.year - 1980) << 9) | (t.month << 5) | t.day;
  return (date << 16) | time;
}

// What the central directory says of one entry's stored data.
struct Stored {
  uint64_t offset = 0;
  uint32_t crc = 0;
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint16_t method = 0;
  uint16_t flags = 0;
  uint32_t dosDateTime = 0;
  bool zip64 = false;
};

void PutHeaderCore(std::string& out, const Stored& s) {
  Put16(out, s.zip64 ? 45 : 20);  // version needed
  Put16(out, s.flags);
  Put16(out, s.method);
  Put32(out, s.dosDateTime);
  Put32(out, s.crc);
  Put32(out, s.zip64 ? kAllOnes32 : static_cast<uint32_t>(s.compressedSize));
  Put32(out, s.zip64 ? kAllOnes32 : static_cast<uint32_t>(s.size));
}

}  // namespace

uint32_t Crc32Of(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Feeds one block of 1 MiB repeatedly, so memory does not grow with the size: 2.5 MiB takes two
// full pieces and a half one.
uint32_t Crc32OfZeros(uint64_t size) {
  static const std::string zeros(1 << 20, '\0');
  uLong crc = crc32(0, nullptr, 0);
  for (uint64_t done = 0; done < size;) {
    uInt piece = static_cast<uInt>(std::min<uint64_t>(zeros.size(), size - done));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), piece);
    done += piece;
  }
  return static_cast<uint32_t>(crc);
}

std::string DeflatedZeros(uint64_t size) {
  static const std::string zeros(1 << 20, '\0');
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out;
  char buffer[1 << 16];
  uint64_t fed = 0;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    if (stream.avail_in == 0 && fed < size) {
      uInt piece = static_cast<uInt>(std::min<uint64_t>(zeros.size(), size - fed));
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
      stream.avail_in = piece;
      fed += piece;
    }
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    // Z_FINISH must wait until all input is fed and consumed, since none may be added after it.
    // For size 0 it is passed on the first round, giving a valid empty stream.
    result = deflate(&stream, fed == size && stream.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) throw std::runtime_error("deflate");
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  deflateEnd(&stream);
  return out;
}

std::string BuildZip(const std::vector<ZipEntry>& entries, const ZipOptions& options) {
  std::string out;
  std::vector<Stored> stored(entries.size());

  for (size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[i];
    Stored& s = stored[i];
    // Writes no header or data of its own: its directory record will point at the other entry's
    // local header, with only the name and external attributes its own. The index must name an
    // earlier entry, as a later one's record is still all defaults; one past the end makes at()
    // throw.
    if (e.sharesDataOf) {
      s = stored.at(*e.sharesDataOf);
      continue;
    }
    std::string data = e.compressed ? *e.compressed : (e.deflate ? RawDeflate(e.data) : e.data);
    Damaged(data, e.damage);
    s.offset = out.size();
    // Computed from the plain data, not the damaged bytes, so a reader that does get through
    // damaged data can still notice the change.
    s.crc = e.crc ? *e.crc : Crc32Of(e.data);
    s.compressedSize = e.declaredCompressed ? *e.declaredCompressed : data.size();
    s.size = e.declaredSize ? *e.declaredSize : e.data.size();
    s.method = e.method ? *e.method : (e.deflate ? 8 : 0);
    s.flags = static_cast<uint16_t>((e.utf8 ? 0x0800 : 0) | (e.encryptedFlag ? 0x0001 : 0));
    s.dosDateTime = e.dosDateTime ? *e.dosDateTime : DosDateTime(e.time);
    s.zip64 = e.zip64;

    Put32(out, 0x04034b50);
    PutHeaderCore(out, s);
    Put16(out, static_cast<uint32_t>(e.name.size()));
    // Tag, length and two 64-bit sizes: 2 + 2 + 16 = 20. The directory's extra field adds the
    // 64-bit offset, hence 28 there.
    Put16(out, s.zip64 ? 20 : 0);
    out += e.name;
    if (s.zip64) {
      Put16(out, 0x0001);
      Put16(out, 16);
      Put64(out, s.size);
      Put64(out, s.compressedSize);
    }
    out += data;
  }

  uint64_t directoryStart = out.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[i];
    const Stored& s = stored[i];
    Put32(out, 0x02014b50);
    Put16(out, 20);  // made by: MS-DOS, version 2.0
    PutHeaderCore(out, s);
    Put16(out, static_cast<uint32_t>(e.name.size()));
    Put16(out, s.zip64 ? 28 : 0);
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    Put32(out, e.externalAttributes);
    Put32(out, s.zip64 ? kAllOnes32 : static_cast<uint32_t>(s.offset));
    out += e.name;
    if (s.zip64) {
      Put16(out, 0x0001);
      Put16(out, 24);
      Put64(out, s.size);
      Put64(out, s.compressedSize);
      Put64(out, s.offset);
    }
  }
  uint64_t directorySize = out.size() - directoryStart;

  if (options.zip64EndRecords) {
    uint64_t recordStart = out.size();
    Put32(out, 0x06064b50);
    // Counts only the bytes after this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    Put64(out, 44);
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, entries.size());
    Put64(out, entries.size());
    Put64(out, directorySize);
    Put64(out, directoryStart);
    Put32(out, 0x07064b50);
    Put32(out, 0);
    Put64(out, recordStart);
    Put32(out, 1);
  }
  // The option alone decides, not the amounts: all ones send the reader to the zip64 record, while
  // without the option 65536 entries would be written as 0.
  bool big = options.zip64EndRecords;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, big ? kAllOnes16 : static_cast<uint32_t>(entries.size()));
  Put16(out, big ? kAllOnes16 : static_cast<uint32_t>(entries.size()));
  Put32(out, big ? kAllOnes32 : static_cast<uint32_t>(directorySize));
  Put32(out, big ? kAllOnes32 : static_cast<uint32_t>(directoryStart));
  Put16(out, static_cast<uint32_t>(options.comment.size()));
  out += options.comment;
  return out;
}

ZipEntry File(const std::string& name, const std::string& data, bool deflate) {
  ZipEntry entry;
  entry.name = name;
  entry.data = data;
  entry.deflate = deflate;
  return entry;
}

std::string Utf8(const std::wstring& text) {
  // The explicit length keeps a terminating null out of the count. For empty text the call returns
  // 0, which gives an empty string.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace ziptest
