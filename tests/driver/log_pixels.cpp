/*
 * Reads, writes or removes one per-user registry value, and lets an object hold a temporary
 * setting. LogPixelsOverride saves the old state, an absent value included, and hands it back to
 * WriteLogPixels when destroyed.
 */
#include "driver/log_pixels.h"

#include "base/handles.h"

namespace driver {

namespace {
const wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
const wchar_t kLogPixels[] = L"LogPixels";
}  // namespace

std::optional<DWORD> ReadLogPixels() {
  DWORD value = 0, size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

bool WriteLogPixels(std::optional<DWORD> dpi) {
  base::UniqueKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
      ERROR_SUCCESS)
    return false;
  if (!dpi) {
    LSTATUS status = RegDeleteValueW(key.get(), kLogPixels);
    // A value that is already absent is the wanted state, so it counts as success.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  }
  DWORD value = *dpi;
  return RegSetValueExW(key.get(), kLogPixels, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
         ERROR_SUCCESS;
}

// previous_ is declared before applied_, so the old value is read before the new one replaces it.
LogPixelsOverride::LogPixelsOverride(DWORD dpi) : previous_(ReadLogPixels()), applied_(WriteLogPixels(dpi)) {}

LogPixelsOverride::~LogPixelsOverride() {
  if (applied_) WriteLogPixels(previous_);
}

}  // namespace driver
