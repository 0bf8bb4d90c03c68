#include "discovery/version_list.h"

#include <optional>

#include "discovery/file_exists.h"
#include "discovery/install_dir.h"
#include "ui/drawn.h"
#include "ui/handles.h"
#include "ui/text.h"

namespace {

constexpr DWORD kLastSubKeyIndex = 1000;

std::wstring DataRoot(int root) {
  return ui::ReadEnvironmentVariable(root == kPerUserRoot ? "APPDATA" : "ALLUSERSPROFILE") + L"\\SketchUp\\";
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
  if (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

LRESULT ItemCount(HWND list) { return SendMessageW(list, LB_GETCOUNT, 0, 0); }

void AddItem(HWND list, const std::wstring& text) {
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void SelectFirstItem(HWND list) { SendMessageW(list, LB_SETCURSEL, 0, 0); }

}  // namespace

std::vector<std::wstring> FindRegistryVersions() {
  std::vector<std::wstring> versions;
  ui::UniqueKey key;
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
    if (!dir.empty() && PathExists(WithoutTrailingBackslash(dir))) versions.push_back(entry);
  }
  return versions;
}

std::vector<std::wstring> FindFolderVersions(int root) {
  std::vector<std::wstring> versions;
  if (root != kPerUserRoot && root != kAllUsersRoot) return versions;
  std::optional<std::string> pattern = ui::ToAnsi(DataRoot(root) + L"SketchUp *");
  if (!pattern) return versions;
  WIN32_FIND_DATAA found{};
  ui::UniqueFind find(FindFirstFileA(pattern->c_str(), &found));
  if (!find) return versions;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    // '?' cannot be part of a file name: it stands for a character the code page lacks, and as a
    // wildcard it would make later searches and shell operations match other folders.
    const std::wstring name = ui::FromAnsi(found.cFileName);
    if (name.find(L'?') == std::wstring::npos) versions.push_back(name);
  } while (FindNextFileA(find.get(), &found));
  return versions;
}

void ListVersionsFromRegistry(HWND list, ui::Drawn& frame) {
  for (const std::wstring& entry : FindRegistryVersions()) AddItem(list, entry);
  if (ItemCount(list) <= 0) ListVersionsFromFolders(list, kPerUserRoot);
  if (ItemCount(list) <= 0) ListVersionsFromFolders(list, kAllUsersRoot);
  if (ItemCount(list) > 0)
    SelectFirstItem(list);
  else
    ui::SetDrawnCaption(frame, L"请先安装草图大师");
}

void ListVersionsFromFolders(HWND list, int root) {
  const std::vector<std::wstring> versions = FindFolderVersions(root);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const std::wstring& entry : versions) AddItem(list, entry);
  if (ItemCount(list) > 0) SelectFirstItem(list);
}

void SwitchVersionListing(HWND list, int& toggle) {
  ListVersionsFromFolders(list, toggle);
  toggle = toggle == kPerUserRoot ? kAllUsersRoot : kPerUserRoot;
}
