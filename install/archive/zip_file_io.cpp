#include "install/archive/zip_file_io.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "base/handles.h"
#include "base/paths.h"
#include "base/text.h"

namespace {

constexpr size_t kBufferBytes = 64 * 1024;
// The reader asks for its data in reads of 16 KB: those need no copy through the buffer.
constexpr uLong kDirectBytes = 4096;

struct PackageStream {
  base::UniqueFile file;
  uint64_t size = 0;
  uint64_t position = 0;       // where the reader is
  uint64_t filePosition = 0;   // where the file's own pointer is
  uint64_t bufferStart = 0;    // the file offset of buffer[0]
  size_t buffered = 0;         // bytes valid in buffer
  std::vector<char> buffer = std::vector<char>(kBufferBytes);
  bool failed = false;
};

bool ReadAt(PackageStream& stream, uint64_t offset, void* into, DWORD bytes, DWORD& read) {
  read = 0;
  // The file's own position follows the reads: a seek only where the reader skipped.
  if (offset != stream.filePosition) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(stream.file.get(), to, nullptr, FILE_BEGIN)) {
      stream.failed = true;
      return false;
    }
    stream.filePosition = offset;
  }
  if (!ReadFile(stream.file.get(), into, bytes, &read, nullptr)) {
    stream.failed = true;
    return false;
  }
  stream.filePosition += read;
  return true;
}

voidpf ZCALLBACK Open(voidpf, const void* filename, int mode) {
  if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  const std::wstring path = base::LongPathForm(base::FromAnsi(static_cast<const char*>(filename)));
  base::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.get(), &size)) return nullptr;
  try {  // nothing may be thrown through the zip reader's C code
    auto* stream = new PackageStream;
    stream->file = std::move(file);
    stream->size = static_cast<uint64_t>(size.QuadPart);
    return stream;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

uLong ZCALLBACK Read(voidpf, voidpf opened, void* into, uLong size) {
  auto& stream = *static_cast<PackageStream*>(opened);
  char* out = static_cast<char*>(into);
  uLong done = 0;
  while (done < size && stream.position < stream.size) {
    const bool inBuffer = stream.position >= stream.bufferStart && stream.position < stream.bufferStart + stream.buffered;
    if (!inBuffer) {
      const uLong left = size - done;
      if (left >= kDirectBytes) {  // a data read goes straight to the caller
        DWORD read = 0;
        if (!ReadAt(stream, stream.position, out + done, left, read) || read == 0) break;
        done += read;
        stream.position += read;
        continue;
      }
      DWORD read = 0;
      if (!ReadAt(stream, stream.position, stream.buffer.data(), kBufferBytes, read) || read == 0) break;
      stream.bufferStart = stream.position;
      stream.buffered = read;
    }
    const size_t offset = static_cast<size_t>(stream.position - stream.bufferStart);
    const size_t take = std::min<size_t>(size - done, stream.buffered - offset);
    std::memcpy(out + done, stream.buffer.data() + offset, take);
    done += static_cast<uLong>(take);
    stream.position += take;
  }
  return done;
}

uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf opened) { return static_cast<PackageStream*>(opened)->position; }

long ZCALLBACK Seek(voidpf, voidpf opened, ZPOS64_T offset, int origin) {
  auto& stream = *static_cast<PackageStream*>(opened);
  uint64_t from = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      from = stream.position;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      from = stream.size;
      break;
    default:
      return -1;
  }
  if (offset > UINT64_MAX - from) return -1;
  stream.position = from + offset;  // past the end reads nothing, as a file does
  return 0;
}

int ZCALLBACK Close(voidpf, voidpf opened) {
  delete static_cast<PackageStream*>(opened);
  return 0;
}

int ZCALLBACK Error(voidpf, voidpf opened) { return static_cast<PackageStream*>(opened)->failed ? 1 : 0; }

}  // namespace

zlib_filefunc64_def BufferedPackageFile() {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = Open;
  functions.zread_file = Read;
  functions.zwrite_file = Write;
  functions.ztell64_file = Tell;
  functions.zseek64_file = Seek;
  functions.zclose_file = Close;
  functions.zerror_file = Error;
  return functions;
}
