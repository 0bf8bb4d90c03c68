/*
 * Fetches the path into a buffer that grows when the system reports it too small, giving up after
 * three tries.
 */
#include "base/temp_folder.h"

#include <windows.h>

namespace base {

std::wstring GetTempFolder() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return {};
    // A successful call leaves the terminating null out of length, so equality is not a success.
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.assign(length + 1, L'\0');  // the answer was the size it needs
  }
  return {};
}

}  // namespace base
