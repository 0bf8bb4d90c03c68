#pragma once
// Memory in another process, for control messages that carry pointers (tab items, status panels,
// tooltips): the control reads and writes it in its own address space.
#include <windows.h>

#include <cstddef>
#include <optional>

#include "base/handles.h"

namespace driver {

class RemoteMemory {
 public:
  // bytes of zeroed memory in the process that owns the window; empty on failure.
  RemoteMemory(HWND window, size_t bytes);
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;
  ~RemoteMemory();

  explicit operator bool() const { return address_ != nullptr; }
  // The remote address of a byte, as a message parameter or a pointer field to write there.
  LPARAM At(size_t offset = 0) const { return reinterpret_cast<LPARAM>(static_cast<char*>(address_) + offset); }
  bool Write(const void* data, size_t bytes, size_t offset = 0);
  bool Read(void* data, size_t bytes, size_t offset = 0) const;

  template <typename T>
  bool WriteValue(const T& value, size_t offset = 0) {
    return Write(&value, sizeof(T), offset);
  }
  template <typename T>
  std::optional<T> ReadValue(size_t offset = 0) const {
    T value{};
    if (!Read(&value, sizeof(T), offset)) return std::nullopt;
    return value;
  }

 private:
  base::UniqueHandle process_;
  void* address_ = nullptr;
  size_t size_ = 0;
};

}  // namespace driver
