#include "discovery/install_dir.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "base/files.h"
#include "base/handles.h"

namespace {

// The longest path the system knows, in characters; a longer value names no folder.
constexpr DWORD kLongestPath = 32767;

// The key's default value as text up to its first null, whatever its type says.
std::optional<std::wstring> ReadDefaultText(HKEY key) {
  // The value may change between asking its size and reading it; one more try covers that.
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD bytes = 0;
    if (RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return std::nullopt;
    if (bytes > (kLongestPath + 1) * sizeof(wchar_t)) return std::nullopt;
    // Zeroed, with one unit more than asked, so a value stored without its null still ends.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = bytes;
    LONG result = RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size);
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS) return std::nullopt;
    return std::wstring(text.data());
  }
  return std::nullopt;
}

}  // namespace

std::wstring GetSketchUpInstallDir(const std::wstring& entry, bool wantExe) {
  // Read access only, so no elevation is needed; a 64-bit process reads the 64-bit view as is.
  const std::wstring path = L"SOFTWARE\\SketchUp\\" + entry + L"\\InstallLocation";
  base::UniqueKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return {};
  std::optional<std::wstring> value = ReadDefaultText(key.get());
  key.reset();
  // An empty value would turn the paths below into ones relative to the current folder.
  if (!value || value->empty()) return {};

  // The value is expected to end with a backslash; nothing is inserted when it does not.
  std::wstring dir = *value;
  if (base::PathExists(dir + L"SketchUp\\SketchUp.exe")) dir += L"SketchUp\\";
  return wantExe ? dir + L"SketchUp.exe" : dir;
}
