/*
 * Asks for the temporary path once; a returned length of 2048 or more means it did not fit.
 */
#include "base/temp_folder.h"

#include <windows.h>

namespace base {

std::string GetTempFolder() {
  char buffer[2048] = {};
  DWORD length = GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return {};
  return std::string(buffer, length);
}

}  // namespace base
