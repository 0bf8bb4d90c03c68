#pragma once
// What a folder holds, compared whole: the extraction tests use it to show that a refused package
// changed nothing.
#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ziptest {

struct SnapshotItem {
  std::wstring path;  // relative to the folder
  DWORD attributes = 0;
  uint64_t size = 0;
  std::string bytes;       // files only
  uint64_t lastWrite = 0;  // files only
  bool operator==(const SnapshotItem& other) const;
};
void PrintTo(const SnapshotItem& item, std::ostream* out);

// Everything below folder, in path order; empty when folder does not exist.
std::vector<SnapshotItem> TakeSnapshot(const std::wstring& folder);

// Small file helpers for setting up and looking at test folders.
void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);
void CreateFolders(const std::wstring& path);  // with its parents
void RemoveTree(const std::wstring& path);     // read-only files included
uint64_t LastWriteOf(const std::wstring& path);
std::string Narrow(const std::wstring& text);  // ANSI code page; the path must fit it

}  // namespace ziptest
