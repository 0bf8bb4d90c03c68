/*
 * Lists version names from two independent sources, the registry's sub-keys and the folders under
 * a data root. A registry entry counts only while its installation folder exists; a folder counts
 * by its name alone. A source that cannot be opened gives an empty list rather than an error, so a
 * caller can go on to the next.
 */
#include "discovery/version_list.h"

#include <windows.h>

#include "base/environment.h"
#include "base/files.h"
#include "base/handles.h"
#include "base/paths.h"
#include "discovery/install_dir.h"

namespace {

constexpr DWORD kLastSubKeyIndex = 1000;

// Empty when its variable is not set or empty: the root of the current drive is no data root.
std::wstring DataRootFolder(DataRoot root) {
  const std::wstring folder =
      base::ReadEnvironmentVariable(root == DataRoot::kPerUser ? L"APPDATA" : L"ALLUSERSPROFILE");
  return folder.empty() ? folder : folder + L"\\SketchUp\\";
}

}  // namespace

std::vector<std::wstring> FindRegistryVersions() {
  std::vector<std::wstring> versions;
  base::UniqueKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SketchUp", 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE,
                    key.put()) != ERROR_SUCCESS)
    return versions;
  for (DWORD index = 0; index <= kLastSubKeyIndex; ++index) {
    wchar_t name[256] = {};
    // Set anew each turn: the call takes the buffer's room here, null included, and leaves the
    // name's length without it.
    DWORD length = 256;
    if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::wstring entry(name, length);
    if (entry.find(L"SketchUp") == std::wstring::npos) continue;
    const std::wstring dir = GetSketchUpInstallDir(entry, false);
    if (!dir.empty() && base::PathExists(base::WithoutTrailingBackslash(dir))) versions.push_back(entry);
  }
  return versions;
}

std::vector<std::wstring> FindFolderVersions(DataRoot root) {
  std::vector<std::wstring> versions;
  const std::wstring folder = DataRootFolder(root);
  if (folder.empty()) return versions;
  WIN32_FIND_DATAW found{};
  base::UniqueFind find(FindFirstFileW(base::LongPathForm(folder + L"SketchUp *").c_str(), &found));
  if (!find) return versions;
  do {
    // The pattern matches plain files too; this test keeps them out. Its space leaves out a folder
    // named just "SketchUp".
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) versions.push_back(found.cFileName);
  } while (FindNextFileW(find.get(), &found));
  return versions;
}
