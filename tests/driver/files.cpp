/*
 * Wraps the Win32 file calls so that the result tells the state on disk rather than what a single
 * call returned. CreateFolders and RemovePath act first and then look at the path again, so a
 * folder that already exists, or a path that is already gone, counts as success. WriteFileBytes
 * builds on CreateFolders, and RemovePath calls itself for each entry of a folder.
 */
#include "driver/files.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "base/handles.h"

namespace driver {

bool PathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolders(const std::wstring& path) {
  SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  return IsFolder(path);
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  size_t slash = path.find_last_of(L'\\');
  // In "C:\a.txt" the backslash is at index 2 and only the drive root precedes it, so there is no
  // folder to create.
  if (slash != std::wstring::npos && slash > 2) CreateFolders(path.substr(0, slash));
  base::UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
  base::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  DWORD read = 0;
  while (ReadFile(file.get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) bytes.append(chunk, read);
  return bytes;
}

bool RemovePath(const std::wstring& path) {
  if (!PathExists(path)) return true;
  if (!IsFolder(path)) return DeleteFileW(path.c_str()) || !PathExists(path);
  base::UniqueFind find;
  WIN32_FIND_DATAW entry{};
  find.reset(FindFirstFileW((path + L"\\*").c_str(), &entry));
  if (find) {
    do {
      std::wstring name = entry.cFileName;
      // Results of the inner calls are not needed: anything left behind keeps RemoveDirectoryW
      // from succeeding, and the last check reports it.
      if (name != L"." && name != L"..") RemovePath(path + L"\\" + name);
    } while (FindNextFileW(find.get(), &entry));
  }
  // The search handle keeps the folder open and must be closed before the folder can be removed.
  find.reset();
  RemoveDirectoryW(path.c_str());
  return !PathExists(path);
}

std::wstring EnvironmentValue(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::vector<wchar_t> buffer(size);
  DWORD length = GetEnvironmentVariableW(name, buffer.data(), size);
  // The first call counts the terminating null, the second does not. A length not below size means
  // the value grew in between and was not copied, which gives an empty string.
  return std::wstring(buffer.data(), length < size ? length : 0);
}

}  // namespace driver
