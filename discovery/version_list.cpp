#include "discovery/version_list.h"

#include <windows.h>

#include <optional>

#include "base/environment.h"
#include "base/files.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/text.h"
#include "discovery/install_dir.h"

namespace {

constexpr DWORD kLastSubKeyIndex = 1000;

// Empty when its variable is not set or empty: the root of the current drive is no data root.
std::wstring DataRootFolder(DataRoot root) {
  const std::wstring folder = base::ReadEnvironmentVariable(root == DataRoot::kPerUser ? "APPDATA" : "ALLUSERSPROFILE");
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
  std::optional<std::string> pattern = base::ToAnsi(folder + L"SketchUp *");
  if (!pattern) return versions;
  WIN32_FIND_DATAA found{};
  base::UniqueFind find(FindFirstFileA(pattern->c_str(), &found));
  if (!find) return versions;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // '?' cannot be part of a file name: it stands for a character the code page lacks, and as a
    // wildcard it would make later searches and shell operations match other folders.
    const std::wstring name = base::FromAnsi(found.cFileName);
    if (name.find(L'?') == std::wstring::npos) versions.push_back(name);
  } while (FindNextFileA(find.get(), &found));
  return versions;
}
