#include "install/archive/staged_install.h"

#include <set>

#include "base/paths.h"
#include "base/text.h"
#include "install/archive/file_steps.h"
#include "install/archive/install_plan.h"
#include "install/archive/install_recovery.h"
#include "install/archive/parallel_steps.h"

namespace {

// Under Wine every open file holds a descriptor, and a process may have only so many (often 4,096):
// the files past this many are opened again by name for each step instead of being held.
constexpr size_t kHeldFiles = 1000;

// A file open for its rename and deletion, checked to be the one its name says; sharing nothing,
// it cannot be had while another program holds it. A brief hold is waited out.
base::CheckedOpen OpenToMove(const base::ResolvedFolder& root, const std::string& path, DWORD share = 0) {
  base::CheckedOpen opened;
  Retried(FileStep::kOpenToMove, path, [&] {
    opened = base::OpenOwnToMove(root, path, share);
    SetLastError(opened.error);
    return static_cast<bool>(opened);
  });
  if (!opened && opened.error == 0) opened.error = GetLastError();  // a try the test seam failed
  return opened;
}

ExtractResult MoveFailed(const std::string& path, DWORD error) {
  if (error == base::kLeadsElsewhere) return {ExtractStatus::kReparsePoint, base::FromAnsi(path), error};
  bool inUse = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
  return {inUse ? ExtractStatus::kFileInUse : ExtractStatus::kCannotWrite, base::FromAnsi(path), error};
}

// The folder path's file lies in, without its last "\".
std::string FolderOf(const std::string& path) {
  const size_t slash = base::LastBackslash(path);
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

StagedInstall::~StagedInstall() {
  if (!begun_ || ended_) return;
  try {
    Undo({});
  } catch (const std::exception&) {
    // Out of memory while putting back: the record stays, and the next start does it.
  }
}

bool StagedInstall::Begin(InstallPlan journal) {
  journal_ = std::move(journal);
  handles_.resize(journal_.files.size());
  begun_ = WriteJournal(target_, journal_);
  return begun_;
}

bool StagedInstall::CreateFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr); }

bool StagedInstall::WriteInstallId() {
  if (journal_.swapFolder.empty()) return true;
  const std::string path = InstallIdPath(target_ + journal_.swapFolder + kStagedSuffix);
  base::CheckedOpen file = base::CreateOwnNew(root_, path);
  if (!file) {
    SetLastError(file.elsewhere ? base::kLeadsElsewhere : file.error);
    return false;
  }
  const std::string text = journal_.installId + "\n";
  DWORD written = 0;
  return WriteFile(file.handle.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size() && FlushedToDisk(file.handle.get(), path);
}

base::CheckedOpen StagedInstall::Stage(size_t index, std::string& at) {
  const std::string path = target_ + journal_.files[index].path, staged = path + kStagedSuffix;
  at = path;
  base::CheckedOpen file = base::CreateOwnNew(root_, staged);
  if (!file && file.error == ERROR_FILE_EXISTS) {
    // A staged copy that an earlier install left goes first, unless it is no copy at all or
    // something still holds it.
    base::CheckedOpen left = OpenToMove(root_, staged);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!left) {
      if (left.elsewhere) at = staged;
      return left;
    }
    if (!GetFileInformationByHandle(left.handle.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !base::DeleteOnClose(left.handle.get(), info.dwFileAttributes)) {
      left.error = GetLastError();
      left.handle.reset();
      return left;
    }
    left.handle.reset();
    file = base::CreateOwnNew(root_, staged);
  }
  return file;
}

base::CheckedOpen StagedInstall::StageFinal(size_t index) {
  return base::CreateOwnNew(root_, StagedPathOf(target_, journal_, journal_.files[index]));
}

bool StagedInstall::Staged(size_t index, base::UniqueFile file, const FILETIME& lastWrite, DWORD newAttributes) {
  const PlannedFile& planned = journal_.files[index];
  // Through the open handle: the same by path would cost a look-up of the name each.
  FILE_BASIC_INFO basic{};
  basic.LastWriteTime.LowPart = lastWrite.dwLowDateTime;
  basic.LastWriteTime.HighPart = static_cast<LONG>(lastWrite.dwHighDateTime);
  basic.FileAttributes = newAttributes;  // 0 leaves them as created
  if (!SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic)) {
    Abandon(std::move(file));
    return false;
  }
  // The per-file way's file is on the disk before any rename makes it live: after a power cut it
  // could otherwise stand at its full size holding zeros, with its earlier copy already gone. A
  // swapped file is let go unflushed (a file open below a folder keeps Windows from renaming the
  // folder): its folder goes live whole, bound to the record by the install id, and the finishing
  // step flushes it before any earlier byte goes. A read-only one is flushed now, since no later
  // open for writing could have it.
  const bool flushNow = !planned.swapped || (newAttributes & FILE_ATTRIBUTE_READONLY);
  if (flushNow && !FlushedToDisk(file.get(), StagedPathOf(target_, journal_, planned))) {
    Abandon(std::move(file));
    return false;
  }
  if (planned.swapped) return true;
  if (heldStaged_ < kHeldFiles) {
    handles_[index].staged = std::move(file);
    ++heldStaged_;
  }
  return true;
}

bool StagedInstall::HoldParents(std::vector<base::UniqueFile>& held, ExtractResult& failed) const {
  std::set<std::wstring> seen;
  std::vector<std::string> folders;
  if (!journal_.swapFolder.empty()) folders.push_back(target_.substr(0, target_.size() - 1));
  for (const PlannedFile& file : journal_.files)
    if (!file.swapped) folders.push_back(FolderOf(target_ + file.path));
  for (const std::string& folder : folders) {
    if (!seen.insert(base::FoldedCase(base::FromAnsi(folder))).second) continue;
    base::CheckedOpen parent = base::HoldOwnFolder(root_, folder);
    if (!parent) {
      failed = MoveFailed(folder, parent.error);
      return false;
    }
    held.push_back(std::move(parent.handle));
  }
  return true;
}

void StagedInstall::Abandon(base::UniqueFile file) {
  // Through the handle it was written by, which was checked when it was created; the error that
  // stopped the file is still the last one afterwards.
  const DWORD error = GetLastError();
  base::DeleteOnClose(file.get(), 0);
  file.reset();
  SetLastError(error);
}

ExtractResult StagedInstall::Commit(bool& finishLater) {
  // Every folder whose items are renamed is checked and held right before the renames and until
  // they are done; let go before an undo, which may remove the folders this install created.
  std::vector<base::UniqueFile> parents;
  auto fail = [&](ExtractResult why) {
    parents.clear();
    return Undo(why);
  };
  if (ExtractResult failed; !HoldParents(parents, failed)) return fail(failed);
  // The earlier files first: a file that another program holds open fails here, before any new
  // file is in place. A kept-back copy that an earlier install left under the same name is an
  // older copy of a file that is there: it goes.
  const size_t count = journal_.files.size();
  size_t stopped = RunStepsUntilFailure(count, [this](size_t i) {
    const PlannedFile& planned = journal_.files[i];
    Handles& file = handles_[i];
    if (!planned.replaces || planned.swapped) return true;
    const std::string path = target_ + planned.path;
    base::CheckedOpen earlier = OpenToMove(root_, path);
    file.earlier = std::move(earlier.handle);
    file.keptBack = file.earlier && base::RenameTo(file.earlier.get(), path + kKeptSuffix, true);
    if (!file.keptBack) file.error = file.earlier ? GetLastError() : earlier.error;
    if (i >= kHeldFiles) file.earlier.reset();
    return file.keptBack;
  });
  if (stopped != count) return fail(MoveFailed(target_ + journal_.files[stopped].path, handles_[stopped].error));
  if (ExtractResult failed; !SwapFolders(failed)) return fail(failed);
  stopped = RunStepsUntilFailure(count, [this](size_t i) {
    const PlannedFile& planned = journal_.files[i];
    Handles& file = handles_[i];
    if (planned.swapped) return true;
    const std::string path = target_ + planned.path;
    DWORD openError = 0;
    if (!file.staged) {
      base::CheckedOpen staged = OpenToMove(root_, path + kStagedSuffix);
      file.staged = std::move(staged.handle);
      openError = staged.error;
    }
    const bool placed = file.staged && Retried(FileStep::kPlace, path, [&] {
      return base::RenameTo(file.staged.get(), path, false);
    });
    if (!placed) file.error = file.staged ? GetLastError() : openError;
    file.staged.reset();
    return placed;
  });
  if (stopped != count) return fail(MoveFailed(target_ + journal_.files[stopped].path, handles_[stopped].error));
  parents.clear();
  // The user's files follow at once, renamed (they keep their links, rights and streams); one
  // that cannot move stays in the earlier tree, which then stays too, for the finishing step.
  if (!journal_.swapFolder.empty() && journal_.swapHadEarlier) MoveCarriedIntoNew(root_, target_, journal_);

  ended_ = true;
  // A swapped folder's files went live unflushed: the earlier version's bytes, the kept-back copies
  // of the per-file way's files among them, go only in the finishing step, once they are on the disk.
  if (!journal_.swapFolder.empty()) {
    handles_.clear();  // every handle let go: the finishing step goes by name
    finishLater = true;
    return {};
  }
  // Every new file was flushed before it went live: the earlier copies go now, through the handles
  // held since the check, and the record once none is left; otherwise the next start finishes.
  bool allGone = true;
  for (size_t i = 0; i < count; ++i) {
    Handles& file = handles_[i];
    if (!file.keptBack) continue;
    const std::string kept = target_ + journal_.files[i].path + kKeptSuffix;
    if (!file.earlier) file.earlier = OpenToMove(root_, kept).handle;
    allGone = file.earlier && Retried(FileStep::kRemove, kept, [&] {
                return base::DeleteOnClose(file.earlier.get(), journal_.files[i].oldAttributes);
              }) && allGone;
    file.earlier.reset();
  }
  handles_.clear();
  if (allGone) RemoveJournal(target_);
  return {};
}

bool StagedInstall::SwapFolders(ExtractResult& failed) {
  if (journal_.swapFolder.empty()) return true;
  const std::string final = target_ + journal_.swapFolder;
  // A folder of the earlier tree swapped for a link since the plan stops the swap, as that tree is
  // deleted from these names once it is aside; the folders are few, each looked at once. No file is
  // opened first: the plan checked the ones the package does not name, and a file another program
  // opened since makes Windows refuse the rename itself, which is then the time to find it.
  for (const std::string& folder : journal_.earlierFolders) {
    if (!base::OpenOwnToMove(root_, final + "\\" + folder, FILE_SHARE_READ | FILE_SHARE_WRITE).elsewhere) continue;
    std::string named = final + "\\" + folder;
    for (const std::string& file : journal_.earlierFiles)
      if (FolderOf(file) == folder) {
        named = final + "\\" + file;
        break;
      }
    failed = {ExtractStatus::kReparsePoint, base::FromAnsi(named)};
    return false;
  }
  // Each folder renamed through its own checked handle: a folder swapped for a link meanwhile
  // is not moved, nor what the link leads to.
  DWORD error = 0;
  auto rename = [&](const std::string& from, const std::string& to) {
    bool moved = Retried(FileStep::kFolderSwap, from, [&] {
      base::CheckedOpen folder = base::OpenOwnToMove(root_, from, FILE_SHARE_READ | FILE_SHARE_WRITE);
      error = folder ? 0 : folder.error;
      if (folder && !base::RenameTo(folder.handle.get(), to, false)) error = GetLastError();
      SetLastError(error);
      return error == 0;
    });
    if (!moved && error == 0) error = GetLastError();  // a try the test seam failed
    return moved;
  };
  if (journal_.swapHadEarlier && !rename(final, final + kKeptSuffix)) {
    failed = HeldEarlierFile().value_or(MoveFailed(final, error));
    return false;
  }
  if (!rename(final + kStagedSuffix, final)) {
    failed = MoveFailed(final, error);
    return false;
  }
  return true;
}

std::optional<ExtractResult> StagedInstall::HeldEarlierFile() const {
  // The rename has waited out brief holds already: each file is looked at once.
  const std::string final = target_ + journal_.swapFolder;
  std::vector<DWORD> errors(journal_.earlierFiles.size());
  const size_t held = RunStepsUntilFailure(journal_.earlierFiles.size(), [&](size_t i) {
    errors[i] = base::HeldOrLink(final + "\\" + journal_.earlierFiles[i]);
    return !IsBriefHold(errors[i]);
  });
  if (held == journal_.earlierFiles.size()) return std::nullopt;
  return MoveFailed(final + "\\" + journal_.earlierFiles[held], errors[held]);
}

ExtractResult StagedInstall::Undo(ExtractResult why) {
  ended_ = true;
  // Every handle closed first: the steps go by name, and an open file could not be renamed back.
  handles_.clear();
  if (!begun_) return why;
  RecoveryResult undone = UndoInstall(root_, target_, journal_);
  if (undone.status == RecoveryStatus::kIncomplete)
    return {ExtractStatus::kRestoreIncomplete, undone.subject, undone.error};
  return why;
}
