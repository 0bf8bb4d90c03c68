#pragma once
// Files and folders for the maintenance tests, made and inspected through the UTF-16 file API.
#include <windows.h>

#include <string>

#include "base/handles.h"

namespace test_files {

inline bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Creates the folder and its parents.
inline bool MakeFolders(const std::wstring& path) {
  for (size_t pos = path.find(L'\\', 3); ; pos = path.find(L'\\', pos + 1)) {
    const std::wstring part = path.substr(0, pos);
    if (!Exists(part) && !CreateDirectoryW(part.c_str(), nullptr)) return false;
    if (pos == std::wstring::npos) return true;
  }
}

inline bool WriteFile(const std::wstring& path, const std::string& content = "x") {
  base::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
  if (!file) return false;
  DWORD written = 0;
  return ::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
         written == content.size();
}

// Opens a file without sharing, as a program that holds it would.
inline base::UniqueFile HoldOpen(const std::wstring& path) {
  return base::UniqueFile(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A fresh folder under the temporary folder, named for the test.
inline std::wstring FreshFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"vq-maintenance\\" + name;
  MakeFolders(folder);
  return folder;
}

}  // namespace test_files
