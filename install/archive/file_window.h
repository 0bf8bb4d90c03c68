#pragma once
// Reading a file through one window of bounded size, for walks that go forward through it: the
// central directory and then the local headers in the order of their offsets.
#include <windows.h>

#include <cstdint>
#include <vector>

class FileWindow {
 public:
  // Room for the largest record a zip archive can hold: 46 bytes and three 16-bit lengths.
  static constexpr size_t kBytes = 256 * 1024;

  FileWindow(HANDLE file, uint64_t fileSize) : file_(file), fileSize_(fileSize) {}

  // length bytes at offset (length at most kBytes), valid until the next call; nullptr when the
  // file ends before them or cannot be read.
  const unsigned char* At(uint64_t offset, size_t length);

 private:
  HANDLE file_;
  uint64_t fileSize_;
  std::vector<unsigned char> bytes_;
  uint64_t start_ = 0;  // the file offset of bytes_[0]
};
