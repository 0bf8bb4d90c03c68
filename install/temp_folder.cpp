/*
 * Reads the temporary folder's path, giving an empty string when the call fails or the buffer is
 * too small.
 */
#include "install/temp_folder.h"

#include <windows.h>

std::string GetTempFolder() {
  char buffer[2048] = {};
  DWORD length = GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return {};
  return std::string(buffer, length);
}
