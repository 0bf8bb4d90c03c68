/*
 * Answers from the buffer when it already holds the range, and otherwise refills it from the
 * requested offset on, so small forward steps share one read.
 */
#include "install/archive/file_window.h"

#include <algorithm>

const unsigned char* FileWindow::At(uint64_t offset, size_t length) {
  if (length > kBytes || offset > fileSize_ || fileSize_ - offset < length) return nullptr;
  if (offset >= start_ && offset - start_ + length <= bytes_.size()) return bytes_.data() + (offset - start_);
  const size_t want = static_cast<size_t>(std::min<uint64_t>(kBytes, fileSize_ - offset));
  bytes_.resize(want);
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD read = 0;
  if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) ||
      !ReadFile(file_, bytes_.data(), static_cast<DWORD>(want), &read, nullptr) || read != want) {
    // start_ still names the old offset, so bytes of a failed read must not stay to match it.
    bytes_.clear();
    return nullptr;
  }
  start_ = offset;
  return bytes_.data();
}
