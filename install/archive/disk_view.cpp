/*
 * Answers what stands on disk where an archive entry's path would go, comparing names with their
 * case folded. Paths are walked by count, the number of leading parts meant, with 0 for the target
 * folder itself. ListingOf and At call each other, one part shorter each time, until they reach
 * the target. Each folder's listing is kept after its first reading, so later changes on disk do
 * not show in it.
 */
#include "install/archive/disk_view.h"

#include "base/handles.h"
#include "base/text.h"
#include "discovery/plugin_names.h"

namespace {

// The name must be longer than the suffix: ".vq-new" alone does not match.
bool EndsWith(const std::wstring& text, const std::wstring& suffix) {
  return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Junctions and symbolic links carry the reparse attribute, so they do not count as folders and
// nothing below them is listed.
bool IsRealFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The backslash after each part keeps "ab", "c" apart from "a", "bc". A count of 0 gives the empty
// key.
std::wstring RelativeKey(const EntryPath& path, size_t count) {
  std::wstring key;
  for (size_t k = 0; k < count; ++k) key += FoldedCase(path.wideParts[k]) + L"\\";
  return key;
}

}  // namespace

// Name and suffixes are both folded, so "tool.VQ-OLD" is caught like "tool.vq-old".
bool IsInstallLeftover(const std::wstring& name) {
  static const std::wstring staged = FoldedCase(base::FromAnsi(kStagedSuffix));
  static const std::wstring kept = FoldedCase(base::FromAnsi(kKeptSuffix));
  static const std::wstring record = FoldedCase(base::FromAnsi(kJournalSuffix));
  static const std::wstring aside = FoldedCase(base::FromAnsi(kSetAsideSuffix));
  static const std::wstring earlierAside = FoldedCase(base::FromAnsi(kEarlierSetAsideSuffix));
  static const std::wstring lock = FoldedCase(base::FromAnsi(kLockSuffix));
  static const std::wstring id = FoldedCase(base::FromAnsi(kInstallIdSuffix));
  std::wstring folded = FoldedCase(name);
  for (const std::wstring* suffix : {&staged, &kept, &record, &aside, &earlierAside, &lock, &id})
    if (EndsWith(folded, *suffix)) return true;
  return false;
}

const DiskView::Listing* DiskView::ListingOf(const EntryPath& path, size_t count) {
  std::wstring key = RelativeKey(path, count);
  auto found = listings_.find(key);
  // An entry without a listing records that the path is no real folder, so that answer is
  // remembered too.
  if (found != listings_.end()) return found->second ? &*found->second : nullptr;

  std::optional<Listing> listing;
  std::string folder = target_;
  bool listable = true;
  if (count > 0) {
    // For a\b with count 2, this lists a, which first looks a up in the target's listing. The
    // parent's listing is thus already kept when the next line asks for it.
    std::optional<Item> self = At(path, count);
    const Listing* parent = ListingOf(path, count - 1);
    listable = self && parent && IsRealFolder(self->attributes);
    // Built from the names found on disk, not from the entry's spelling. The closing backslash is
    // needed, as "*" and child names are appended directly.
    if (listable) folder = parent->path + self->name + "\\";
  }
  if (listable) {
    listing.emplace();
    listing->path = folder;
    WIN32_FIND_DATAA data{};
    base::UniqueFind find(FindFirstFileA((folder + "*").c_str(), &data));
    if (find) {
      do {
        std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        listing->items[FoldedCase(base::FromAnsi(name))] = Item{data.dwFileAttributes, name};
        if (data.cAlternateFileName[0]) listing->shortNames[FoldedCase(base::FromAnsi(data.cAlternateFileName))] = name;
      } while (FindNextFileA(find.get(), &data));
    }
  }
  auto placed = listings_.emplace(key, std::move(listing)).first;
  return placed->second ? &*placed->second : nullptr;
}

std::optional<DiskView::Item> DiskView::At(const EntryPath& path, size_t count) {
  // The target is taken to be a folder without a look at the disk, which ends the recursion.
  if (count == 0) return Item{FILE_ATTRIBUTE_DIRECTORY, {}};
  const Listing* parent = ListingOf(path, count - 1);
  if (!parent) return std::nullopt;
  auto item = parent->items.find(FoldedCase(path.wideParts[count - 1]));
  if (item == parent->items.end()) return std::nullopt;
  return item->second;
}

// Finds an item whose 8.3 name the path's last part would hit. If "Program Files" has the short
// name PROGRA~1, an entry part "progra~1" gives the path of "Program Files". An item whose long
// name is that same name is no clash and gives an empty result.
std::string DiskView::ShortNameOwner(const EntryPath& path, size_t count) {
  if (count == 0) return {};
  const Listing* parent = ListingOf(path, count - 1);
  if (!parent) return {};
  const std::wstring folded = FoldedCase(path.wideParts[count - 1]);
  auto owner = parent->shortNames.find(folded);
  if (owner == parent->shortNames.end() || FoldedCase(base::FromAnsi(owner->second)) == folded) return {};
  return parent->path + owner->second;
}

// Null when the path is no real folder. The map belongs to this view, so the pointer must not
// outlive it.
const std::map<std::wstring, DiskView::Item>* DiskView::ItemsIn(const EntryPath& path, size_t count) {
  const Listing* listing = ListingOf(path, count);
  return listing ? &listing->items : nullptr;
}

bool DiskView::HasFolder(const EntryPath& path, size_t count) {
  std::optional<Item> item = At(path, count);
  return item && IsRealFolder(item->attributes);
}
