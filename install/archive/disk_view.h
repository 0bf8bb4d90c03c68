#pragma once
// What lies on disk below the extraction folder at the paths a package touches, read with one
// listing per folder: under Wine every query by path scans the folder that holds it.
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "install/archive/entry_name.h"

// A name with a suffix of the install's own: its staged or kept-back copies, its record, lock and
// install id, and what a recovery set aside.
bool IsInstallLeftover(const std::wstring& name);

class DiskView {
 public:
  struct Item {
    DWORD attributes = 0;
    std::string name;  // as the listing gives it (ANSI code page)
  };

  explicit DiskView(std::string target) : target_(std::move(target)) {}

  // What is at the first count parts of path, nothing when there is nothing. Below a file or a
  // reparse point nothing is looked for: the caller refuses such a path.
  std::optional<Item> At(const EntryPath& path, size_t count);
  // Whether the first count parts of path name a real folder (no reparse point) on disk.
  bool HasFolder(const EntryPath& path, size_t count);
  // The full path of another item whose short (8.3) name is the last of the first count parts of
  // path, "" when none: Windows finds an item by its short name too, so a new file of that name
  // would be written over it.
  std::string ShortNameOwner(const EntryPath& path, size_t count);
  // Every item in the real folder at the first count parts of path, by folded name; null when
  // there is no such folder. The same listing the other questions read.
  const std::map<std::wstring, Item>* ItemsIn(const EntryPath& path, size_t count);

 private:
  struct Listing {
    std::string path;  // full, with a trailing "\"
    std::map<std::wstring, Item> items;  // by the name folded to upper case
    std::map<std::wstring, std::string> shortNames;  // folded short name -> its item's name
  };
  const Listing* ListingOf(const EntryPath& path, size_t count);

  std::string target_;  // with a trailing "\"
  std::map<std::wstring, std::optional<Listing>> listings_;  // by the folded relative folder path
};

using base::FoldedCase;  // the archive folds every name it compares
