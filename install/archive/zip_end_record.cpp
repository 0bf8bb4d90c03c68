#include "install/archive/zip_end_record.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/handles.h"

namespace {

constexpr uint32_t kSignature = 0x06054b50;
constexpr size_t kRecordBytes = 22;
constexpr LONGLONG kSearchedBytes = 0xFFFF;  // as far back as the reader looks

uint32_t Little(const unsigned char* bytes, int count) {
  uint32_t value = 0;
  for (int i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

std::optional<ZipEndRecord> WholeZipEndRecord(const std::string& archivePath) {
  base::UniqueFile file(CreateFileA(archivePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 4) return std::nullopt;
  LARGE_INTEGER start{};
  start.QuadPart = size.QuadPart - std::min(size.QuadPart, kSearchedBytes);
  std::vector<unsigned char> tail(static_cast<size_t>(size.QuadPart - start.QuadPart));
  DWORD read = 0;
  if (!SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) ||
      !ReadFile(file.get(), tail.data(), static_cast<DWORD>(tail.size()), &read, nullptr) || read != tail.size())
    return std::nullopt;
  for (size_t at = tail.size() - 3; at-- > 0;) {
    const unsigned char* record = tail.data() + at;
    if (Little(record, 4) != kSignature) continue;
    if (at + kRecordBytes > tail.size() || at + kRecordBytes + Little(record + 20, 2) > tail.size())
      return std::nullopt;
    return ZipEndRecord{Little(record + 10, 2), Little(record + 12, 4)};
  }
  return std::nullopt;
}
