/*
 * Builds fake SketchUp installations from registry keys, folders and an optional executable, and
 * takes them away again. InstallDemoVersion makes the program folder, then the registry entry,
 * then the user's data folder, and stops at the first step that fails, keeping what is already
 * made. RemoveDemoVersions clears the same places as a whole, so it also cleans up after a
 * half-made installation.
 */
#include "driver/demo_sketchup.h"

#include <windows.h>

#include "driver/files.h"
#include "base/handles.h"

namespace driver {

namespace {
const wchar_t kSketchUpKey[] = L"SOFTWARE\\SketchUp";
const wchar_t kProgramFolders[] = L"C:\\Program Files\\SketchUp";
}

bool AddRegistryVersion(const std::wstring& entry, const std::wstring& installLocation) {
  std::wstring path = std::wstring(kSketchUpKey) + L"\\" + entry + L"\\InstallLocation";
  base::UniqueKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
      ERROR_SUCCESS)
    return false;
  // The size is in bytes and includes the terminating null: a path of 3 characters is stored as (3
  // + 1) * 2 = 8 bytes.
  return RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(installLocation.c_str()),
                        static_cast<DWORD>((installLocation.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RemoveRegistryVersions() {
  LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSketchUpKey);
  // A key that is already gone counts as removed, so the call also succeeds when nothing was
  // installed.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return false;
  status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSketchUpKey);
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::wstring DataRootFolder(DataRoot root) {
  return EnvironmentValue(root == DataRoot::User ? L"APPDATA" : L"ALLUSERSPROFILE");
}

std::wstring VersionDataFolder(DataRoot root, const std::wstring& entry) {
  return DataRootFolder(root) + L"\\SketchUp\\" + entry;
}

std::wstring PluginsFolder(DataRoot root, const std::wstring& entry) {
  return VersionDataFolder(root, entry) + L"\\SketchUp\\Plugins";
}

bool AddDataVersion(DataRoot root, const std::wstring& entry, bool withPlugins) {
  return CreateFolders(withPlugins ? PluginsFolder(root, entry) : VersionDataFolder(root, entry));
}

std::wstring InstallDemoVersion(const std::wstring& entry, const std::wstring& sketchUpExe) {
  std::wstring folder = std::wstring(kProgramFolders) + L"\\" + entry + L"\\";
  if (!CreateFolders(folder.substr(0, folder.size() - 1))) return {};
  // FALSE lets the copy replace an executable left by an earlier installation.
  if (!sketchUpExe.empty() && !CopyFileW(sketchUpExe.c_str(), (folder + L"SketchUp.exe").c_str(), FALSE)) return {};
  if (!AddRegistryVersion(entry, folder) || !AddDataVersion(DataRoot::User, entry)) return {};
  return folder;
}

bool RemoveDemoVersions() {
  bool removed = RemoveRegistryVersions();
  // RemovePath stands left of && so that it runs even after an earlier step failed.
  for (DataRoot root : {DataRoot::User, DataRoot::AllUsers})
    removed = RemovePath(DataRootFolder(root) + L"\\SketchUp") && removed;
  return RemovePath(kProgramFolders) && removed;
}

}  // namespace driver
