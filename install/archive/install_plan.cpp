#include "install/archive/install_plan.h"

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "base/own_item.h"
#include "base/text.h"
#include "install/archive/disk_view.h"
#include "install/archive/file_steps.h"
#include "install/archive/parallel_steps.h"
#include "discovery/plugin_names.h"

namespace {

// CreateDirectory allows a shorter path than the other file functions: room for an 8.3 name. A
// file's path must leave room for the suffix of its staged and kept-back copies.
constexpr size_t kMaxFolderPath = MAX_PATH - 12 - 1;
constexpr size_t kMaxFilePath = MAX_PATH - 1 - (sizeof kStagedSuffix - 1);
static_assert(sizeof kStagedSuffix == sizeof kKeptSuffix);

enum class Kind { kFile, kFolder };

std::string PrefixOf(const EntryPath& path, size_t count) {
  std::string joined;
  for (size_t k = 0; k < count; ++k) joined += (k ? "\\" : "") + path.parts[k];
  return joined;
}

std::wstring WidePrefixOf(const EntryPath& path, size_t count) {
  std::wstring joined;
  for (size_t k = 0; k < count; ++k) joined += (k ? L"\\" : L"") + path.wideParts[k];
  return joined;
}

// One kind per path, compared without case as the file system does: no file twice, no file where
// a folder goes, here or already on disk, no junction or link on the way, no name of an install's
// own staged or kept-back copies, and every path short enough for the file functions.
ExtractResult CheckedLayout(const std::vector<PackageEntry>& entries, const std::string& target, DiskView& disk) {
  std::wstring wideTarget = base::FromAnsi(target);
  std::map<std::wstring, Kind> kinds;
  auto claim = [&](const PackageEntry& entry, size_t partCount, Kind kind) -> ExtractResult {
    ExtractResult refused{ExtractStatus::kNameRefused, entry.name};
    std::wstring relative = WidePrefixOf(entry.path, partCount);
    size_t limit = kind == Kind::kFolder ? kMaxFolderPath : kMaxFilePath;
    if (wideTarget.size() + relative.size() > limit || IsInstallLeftover(entry.path.wideParts[partCount - 1]))
      return refused;
    auto [place, added] = kinds.emplace(FoldedCase(relative), kind);
    if (!added) return kind == Kind::kFolder && place->second == Kind::kFolder ? ExtractResult{} : refused;
    std::optional<DiskView::Item> existing = disk.At(entry.path, partCount);
    if (!existing) {
      std::string owner = disk.ShortNameOwner(entry.path, partCount);
      if (!owner.empty()) return {ExtractStatus::kShortNameClash, base::FromAnsi(owner)};
      return {};
    }
    if (existing->attributes & FILE_ATTRIBUTE_REPARSE_POINT) return {ExtractStatus::kReparsePoint, wideTarget + relative};
    if (((existing->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != (kind == Kind::kFolder)) return refused;
    return {};
  };
  for (const PackageEntry& entry : entries) {
    size_t parts = entry.path.parts.size();
    for (size_t k = 1; k <= parts; ++k) {
      Kind kind = k < parts || entry.path.isFolder ? Kind::kFolder : Kind::kFile;
      if (ExtractResult claimed = claim(entry, k, kind); !claimed) return claimed;
    }
  }
  return {};
}

bool FitsFreeSpace(const std::vector<PackageEntry>& entries, const std::string& target) {
  ULONGLONG total = 0;
  for (const PackageEntry& entry : entries) {
    if (entry.size > ~0ULL - total) return false;
    total += entry.size;
  }
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExA(target.c_str(), &available, nullptr, nullptr)) return false;
  return total <= available.QuadPart;
}

EntryPath WithSuffix(EntryPath path, const char* suffix) {
  path.parts.back() += suffix;
  path.wideParts.back() += base::FromAnsi(suffix);
  return path;
}

// Copies of this package's files that an install without a record left (an earlier version of
// this program). A kept-back copy whose file is missing is the only copy: it is put back. One
// whose file is there is an older copy that the coming commit replaces; it is made writable so
// that it can be. Nothing else is touched, whatever its name. True when something changed.
bool SettleUnrecordedCopies(const base::ResolvedFolder& root, const std::vector<PackageEntry>& entries,
                            const std::string& target, DiskView& disk, ExtractResult& failure) {
  bool changed = false;
  for (const PackageEntry& entry : entries) {
    if (entry.path.isFolder) continue;
    const size_t parts = entry.path.parts.size();
    std::optional<DiskView::Item> kept = disk.At(WithSuffix(entry.path, kKeptSuffix), parts);
    if (!kept || (kept->attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const std::string path = target + entry.path.Joined();
    // Through its checked handle: a kept-back name that is a link is no copy, and neither it nor
    // what it leads to is changed.
    base::CheckedOpen copy = base::OpenOwnToMove(root, path + kKeptSuffix, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (copy.elsewhere) {
      failure = {ExtractStatus::kReparsePoint, base::FromAnsi(path + kKeptSuffix)};
      return changed;
    }
    if (disk.At(entry.path, parts)) {
      if (copy && (kept->attributes & FILE_ATTRIBUTE_READONLY)) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = kept->attributes & ~FILE_ATTRIBUTE_READONLY;
        if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(copy.handle.get(), FileBasicInfo, &basic, sizeof basic);
      }
      continue;
    }
    if (!copy || !base::RenameTo(copy.handle.get(), path, false)) {
      failure = {ExtractStatus::kRestoreIncomplete, base::FromAnsi(path)};
      return changed;
    }
    changed = true;
  }
  return changed;
}

// The package's own folder, written whole as a fresh sibling and swapped in: each file one new name
// in a folder that only grows, where the per-file way costs three new names in a folder that
// holds them all. What the package does not name there is moved over after the swap.
struct SwapPlan {
  std::string folder;  // the top-level folder, as the package names it
  bool hadEarlier = false;
  std::vector<std::string> earlierFiles, earlierFolders;  // relative to folder
  std::vector<std::string> carried;  // relative to folder: earlier files the package does not name
};

bool IsUnder(const PackageEntry& entry, const std::wstring& foldedFolder) {
  return (entry.path.parts.size() > 1 || entry.path.isFolder) && FoldedCase(entry.path.wideParts[0]) == foldedFolder;
}

// Whether another program has the file open: on Windows an open file below a folder stops the
// folder's rename, and a file the package does not name is the user's to keep open.
// The item's own attributes are enough here: the carry later moves it only through a checked handle.
bool IsHeldElsewhere(const std::string& path) {
  const DWORD error = base::HeldOrLink(path);
  return error == base::kLeadsElsewhere || IsBriefHold(error);
}

// The earlier tree of folder: false when it holds a junction or link (the per-file way then
// leaves what it does not name alone), or a path that its kept-back name would make too long.
// folder: the tree's folder, as parts below the Plugins folder, its first the plug-in's folder.
// From the plan's own listings: the folders the package writes to are listed once for both.
bool ListEarlierTree(const std::string& root, EntryPath& folder, const std::string& relative, DiskView& disk,
                     SwapPlan& plan) {
  const std::map<std::wstring, DiskView::Item>* items = disk.ItemsIn(folder, folder.parts.size());
  if (!items) return false;
  for (const auto& [folded, item] : *items) {
    if (item.attributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    const std::string path = relative + item.name;
    if (root.size() + path.size() + (sizeof kKeptSuffix - 1) > kMaxFilePath) return false;
    if (!(item.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      plan.earlierFiles.push_back(path);
      continue;
    }
    plan.earlierFolders.push_back(path);
    folder.parts.push_back(item.name);
    folder.wideParts.push_back(base::FromAnsi(item.name));
    const bool listed = ListEarlierTree(root, folder, path + "\\", disk, plan);
    folder.parts.pop_back();
    folder.wideParts.pop_back();
    if (!listed) return false;
  }
  return true;
}

bool IsInstallIdFile(const std::string& relative) {
  return FoldedCase(base::FromAnsi(relative)) == FoldedCase(base::FromAnsi(kInstallIdName));
}

// The swap applies to the plug-in's own folder when the package writes into it, the folder is
// absent or a real folder, its two sibling names are free and no link lies anywhere in it. What
// else the package holds goes the per-file way.
std::optional<SwapPlan> PlannedSwap(const std::vector<PackageEntry>& entries, const std::string& target,
                                    DiskView& disk) {
  const std::wstring folded = FoldedCase(base::FromAnsi(kPluginFolderName));
  const PackageEntry* first = nullptr;
  for (const PackageEntry& entry : entries)
    if (IsUnder(entry, folded)) {
      first = &entry;
      break;
    }
  if (!first) return std::nullopt;
  EntryPath top;
  top.parts = {first->path.parts[0]};
  top.wideParts = {first->path.wideParts[0]};
  if (disk.At(WithSuffix(top, kStagedSuffix), 1) || disk.At(WithSuffix(top, kKeptSuffix), 1)) return std::nullopt;
  SwapPlan plan;
  plan.folder = kPluginFolderName;
  std::optional<DiskView::Item> earlier = disk.At(top, 1);
  plan.hadEarlier = earlier.has_value();
  if (plan.hadEarlier && !disk.HasFolder(top, 1)) return std::nullopt;
  const std::string earlierRoot = target + plan.folder + "\\";
  if (plan.hadEarlier && !ListEarlierTree(earlierRoot, top, "", disk, plan)) return std::nullopt;

  std::set<std::wstring> named;
  for (const PackageEntry& entry : entries)
    if (!entry.path.isFolder && IsUnder(entry, folded)) named.insert(FoldedCase(entry.path.WideJoined()));
  for (const std::string& file : plan.earlierFiles) {
    // The earlier install's id goes with its tree; the new tree has its own.
    if (IsInstallIdFile(file) || named.count(FoldedCase(base::FromAnsi(plan.folder + "\\" + file)))) continue;
    plan.carried.push_back(file);
  }
  // One held by another program, or leading elsewhere: the per-file way leaves it where it is.
  const size_t held = RunStepsUntilFailure(plan.carried.size(), [&](size_t i) {
    return !IsHeldElsewhere(earlierRoot + plan.carried[i]);
  });
  if (held != plan.carried.size()) return std::nullopt;
  return plan;
}

// The folders of the fresh sibling, parents first: the package's, the earlier tree's (empty ones
// stay), and those of carried files (all among the earlier tree's).
std::vector<std::string> SiblingFolders(const std::vector<PackageEntry>& entries, const SwapPlan& plan) {
  std::vector<std::string> folders{plan.folder + kStagedSuffix};
  std::set<std::wstring> seen;
  auto add = [&](const std::string& relative) {
    if (seen.insert(FoldedCase(base::FromAnsi(relative))).second) folders.push_back(plan.folder + kStagedSuffix + "\\" + relative);
  };
  for (const std::string& folder : plan.earlierFolders) add(folder);
  const std::wstring folded = FoldedCase(base::FromAnsi(plan.folder));
  for (const PackageEntry& entry : entries) {
    size_t parts = entry.path.parts.size();
    if (!IsUnder(entry, folded)) continue;
    std::string relative;
    const size_t end = entry.path.isFolder ? parts : parts - 1;
    for (size_t k = 1; k < end; ++k) {
      relative += (k > 1 ? "\\" : "") + entry.path.parts[k];
      add(relative);
    }
  }
  return folders;
}

// What the install is about to do, for its record: the folders it creates (as StageEntries
// creates them) and every file.
InstallPlan PlannedChanges(const std::vector<PackageEntry>& entries, DiskView& disk, const SwapPlan* swap) {
  InstallPlan journal;
  if (swap) {
    journal.swapFolder = swap->folder;
    journal.swapHadEarlier = swap->hadEarlier;
    journal.earlierFiles = swap->earlierFiles;
    journal.earlierFolders = swap->earlierFolders;
    journal.createdFolders = SiblingFolders(entries, *swap);
    journal.carriedFiles = swap->carried;
    journal.installId = NewInstallId();
  }
  std::set<std::wstring> created;
  const std::wstring swapped = swap ? FoldedCase(base::FromAnsi(swap->folder)) : std::wstring();
  for (const PackageEntry& entry : entries) {
    size_t parts = entry.path.parts.size();
    if (swap && IsUnder(entry, swapped)) {
      if (entry.path.isFolder) continue;
      // Under the folder's own spelling, which the record and the swap use, whatever the package's.
      const std::string below = entry.path.Joined().substr(entry.path.parts[0].size());
      PlannedFile file{swap->folder + below, false, entry.size, static_cast<uint32_t>(entry.crc)};
      file.swapped = true;
      journal.files.push_back(file);
      continue;
    }
    for (size_t k = 1; k <= (entry.path.isFolder ? parts : parts - 1); ++k) {
      if (disk.HasFolder(entry.path, k) || !created.insert(FoldedCase(WidePrefixOf(entry.path, k))).second) continue;
      journal.createdFolders.push_back(PrefixOf(entry.path, k));
    }
    if (entry.path.isFolder) continue;
    std::optional<DiskView::Item> existing = disk.At(entry.path, parts);
    PlannedFile file{entry.path.Joined(), existing.has_value(), entry.size, static_cast<uint32_t>(entry.crc)};
    file.oldAttributes = existing ? existing->attributes : 0;
    journal.files.push_back(file);
  }
  return journal;
}

}  // namespace

ExtractResult PlanInstall(const base::ResolvedFolder& root, const std::vector<PackageEntry>& entries,
                          const std::string& target, InstallPlan& plan) {
  auto disk = std::make_unique<DiskView>(target);
  if (ExtractResult layout = CheckedLayout(entries, target, *disk); !layout) return layout;
  if (!FitsFreeSpace(entries, target)) return {ExtractStatus::kNoSpace, {}};
  ExtractResult unsettled;
  if (SettleUnrecordedCopies(root, entries, target, *disk, unsettled)) disk = std::make_unique<DiskView>(target);
  if (!unsettled) return unsettled;
  std::optional<SwapPlan> swap = PlannedSwap(entries, target, *disk);
  plan = PlannedChanges(entries, *disk, swap ? &*swap : nullptr);
  return {};
}

std::string StagedPathOf(const std::string& target, const InstallPlan& plan, const PlannedFile& file) {
  if (!file.swapped) return target + file.path + kStagedSuffix;
  return target + plan.swapFolder + kStagedSuffix + file.path.substr(plan.swapFolder.size());
}
