/*
 * Owns a block of memory inside the process behind a window and copies bytes to and from it. The
 * constructor opens the process and allocates; if either fails, address_ stays null and Write and
 * Read refuse.
 */
#include "driver/remote_memory.h"

#include "driver/windows_query.h"

namespace driver {

RemoteMemory::RemoteMemory(HWND window, size_t bytes)
    : process_(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, ProcessOf(window))) {
  if (!process_ || bytes == 0) return;
  // VirtualAllocEx hands out zeroed pages.
  address_ = VirtualAllocEx(process_.get(), nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (address_) size_ = bytes;
}

RemoteMemory::~RemoteMemory() {
  // MEM_RELEASE requires a size of 0. process_ is still open here, as members are destroyed after
  // this body.
  if (address_) VirtualFreeEx(process_.get(), address_, 0, MEM_RELEASE);
}

bool RemoteMemory::Write(const void* data, size_t bytes, size_t offset) {
  if (!address_ || offset + bytes > size_) return false;
  SIZE_T written = 0;
  // A partial copy counts as failure.
  return WriteProcessMemory(process_.get(), static_cast<char*>(address_) + offset, data, bytes, &written) &&
         written == bytes;
}

bool RemoteMemory::Read(void* data, size_t bytes, size_t offset) const {
  if (!address_ || offset + bytes > size_) return false;
  SIZE_T read = 0;
  return ReadProcessMemory(process_.get(), static_cast<char*>(address_) + offset, data, bytes, &read) &&
         read == bytes;
}

}  // namespace driver
