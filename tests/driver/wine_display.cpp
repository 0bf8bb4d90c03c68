/*
 * Writes the string N to two values of Wine's X11 driver key for the current user, creating the
 * key if needed, and reports whether both were stored.
 */
#include "driver/wine_display.h"

#include <windows.h>

#include "base/handles.h"

namespace driver {

bool UseWineWithoutWindowManager() {
  base::UniqueKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      key.put(), nullptr) != ERROR_SUCCESS)
    return false;
  static const wchar_t no[] = L"N";
  bool ok = true;
  // The write stands before "&& ok", so Decorated is still written when Managed failed.
  for (const wchar_t* name : {L"Managed", L"Decorated"})
    ok = RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof(no)) == ERROR_SUCCESS &&
         ok;
  return ok;
}

}  // namespace driver
