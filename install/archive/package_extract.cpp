#include "install/archive/package_extract.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "base/handles.h"
#include "base/own_item.h"
#include "base/paths.h"
#include "base/reached_path.h"
#include "base/text.h"
#include "install/archive/created_ahead.h"
#include "install/archive/held_folder.h"
#include "install/archive/install_journal.h"
#include "install/archive/install_plan.h"
#include "install/archive/install_recovery.h"
#include "discovery/plugin_names.h"
#include "install/archive/staged_install.h"
#include "install/archive/zip_end_record.h"
#include "install/archive/zip_file_io.h"
#include "install/archive/zip_reader.h"

std::function<void(ExtractPoint)> extractPointReached;

namespace {

bool FindsFolder(const std::string& path) {
  WIN32_FIND_DATAA data{};
  base::UniqueFind find(FindFirstFileA(path.c_str(), &data));
  return find && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// targetFolder without one trailing "\" or "/".
std::string WithoutTrailingSeparator(const std::string& folder) {
  return base::EndsWithSeparator(folder) ? folder.substr(0, folder.size() - 1) : folder;
}

// Right after the step that failed on path, whose error is still the last one.
ExtractResult CannotWrite(const std::string& path) {
  const DWORD error = GetLastError();
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return {ExtractStatus::kNoSpace, {}, error};
  return {ExtractStatus::kCannotWrite, base::FromAnsi(path), error};
}

// A file the install could not create at path: it led elsewhere, or could not be written.
ExtractResult NotCreated(const base::CheckedOpen& created, const std::string& path) {
  if (created.elsewhere) return {ExtractStatus::kReparsePoint, base::FromAnsi(path)};
  SetLastError(created.error);
  return CannotWrite(path);
}

// Writes every file entry where the plan says, each checked while it is written; the plan's files
// come in the order of the package's file entries.
ExtractResult StageEntries(unzFile archive, const std::vector<PackageEntry>& entries, const char* password,
                           const InstallPlan& plan, StagedInstall& install) {
  if (unzGoToFirstFile(archive) != UNZ_OK) return {ExtractStatus::kNotWhole, {}};
  size_t next = 0;
  std::vector<char> buffer(kStreamBufferBytes);
  CreatedAhead ahead(install, plan.files.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0 && unzGoToNextFile(archive) != UNZ_OK) return {ExtractStatus::kNotWhole, {}};
    const PackageEntry& entry = entries[i];
    if (entry.path.isFolder) continue;
    const size_t index = next++;
    CreatedAhead::Created made = ahead.Next();
    const std::string& at = made.at;
    base::CheckedOpen& created = made.file;
    if (!created) return NotCreated(created, at);
    base::UniqueFile output = std::move(created.handle);
    switch (StreamEntry(archive, entry, password, output.get(), buffer)) {
      case Streamed::kSound:
        break;
      case Streamed::kDamaged:
        install.Abandon(std::move(output));
        return {ExtractStatus::kDamaged, entry.name};
      case Streamed::kWriteFailed: {
        ExtractResult failed = CannotWrite(at);
        install.Abandon(std::move(output));
        return failed;
      }
    }
    if (!install.Staged(index, std::move(output), entry.lastWrite, entry.attributes)) return CannotWrite(at);
  }
  return {};
}

}  // namespace

ExtractResult ExtractZipPackage(const std::string& archivePath, const std::string& targetFolder, const char* password,
                                std::unique_ptr<PendingFinish>* finishLater) {
  std::string target = WithoutTrailingSeparator(targetFolder);
  if (target.empty() || target.find_first_of("*?") != std::string::npos || !FindsFolder(target))
    return {ExtractStatus::kTargetMissing, base::FromAnsi(target)};
  target += '\\';
  // One writer per folder at a time, in this process and across processes (another copy of the
  // program, elevated or another user's on the all-users folder, may be writing it right now); an
  // install that stopped here before is finished or undone first, before anything of this one is
  // looked at. Taken once: an update that leaves a finishing step hands the hold on to it.
  HeldFolder held = HeldFolder::Take(target);
  if (held.state() == HeldFolder::State::kNoFolder) return {ExtractStatus::kTargetMissing, base::FromAnsi(target)};
  if (held.state() == HeldFolder::State::kBusy) return {ExtractStatus::kBusy, held.root().Path()};
  if (!held) {
    const std::wstring lockPath = base::FromAnsi(target) + kLockName;
    return {held.lockError() == base::kLeadsElsewhere ? ExtractStatus::kReparsePoint : ExtractStatus::kCannotWrite,
            lockPath, held.lockError()};
  }
  const base::ResolvedFolder& root = held.root();
  if (RecoveryResult recovered = RecoverHeldFolder(held); !InstallMayFollow(recovered.status))
    return {recovered.status == RecoveryStatus::kBusy ? ExtractStatus::kBusy : ExtractStatus::kRestoreIncomplete,
            recovered.subject, recovered.error};

  std::optional<ZipEndRecord> end = WholeZipEndRecord(archivePath);
  if (!end) return {ExtractStatus::kNotWhole, {}};
  // The zip reader cannot open an archive that is only an end record: one without entries.
  if (end->entries == 0) return {};

  zlib_filefunc64_def packageFile = BufferedPackageFile();
  UniqueArchive archive(unzOpen2_64(archivePath.c_str(), &packageFile));
  if (!archive) return {ExtractStatus::kNotWhole, {}};
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK || global.number_entry != end->entries)
    return {ExtractStatus::kNotWhole, {}};
  std::vector<PackageEntry> entries;
  if (ExtractResult listed = ListPackageEntries(archive.get(), global.number_entry, password, entries); !listed)
    return listed;
  InstallPlan plan;
  if (ExtractResult planned = PlanInstall(root, entries, target, plan); !planned) return planned;
  if (extractPointReached) extractPointReached(ExtractPoint::kLayoutChecked);

  StagedInstall install(root, target);
  if (!install.Begin(std::move(plan))) {
    if (GetLastError() == base::kLeadsElsewhere) return {ExtractStatus::kReparsePoint, base::FromAnsi(JournalPath(target))};
    // A plan whose record would be larger than a record may be: beyond what a package may be.
    if (GetLastError() == ERROR_FILE_TOO_LARGE) return {ExtractStatus::kNotWhole, {}};
    return CannotWrite(JournalPath(target));
  }
  const InstallPlan& planned = install.plan();  // one plan, the install's from here on
  for (const std::string& folder : planned.createdFolders)
    if (!install.CreateFolder(target + folder)) return install.Undo(CannotWrite(target + folder));
  if (!install.WriteInstallId()) {
    const std::string idPath = InstallIdPath(target + planned.swapFolder + kStagedSuffix);
    if (GetLastError() == base::kLeadsElsewhere) return install.Undo({ExtractStatus::kReparsePoint, base::FromAnsi(idPath)});
    return install.Undo(CannotWrite(idPath));
  }
  if (ExtractResult staged = StageEntries(archive.get(), entries, password, planned, install); !staged)
    return install.Undo(staged);
  if (extractPointReached) extractPointReached(ExtractPoint::kAllStaged);
  bool leftToFinish = false;
  if (ExtractResult committed = install.Commit(leftToFinish); !committed) return committed;
  // Folder attributes last: until every file was in place an existing folder had to stay as it was.
  for (const PackageEntry& entry : entries)
    if (entry.path.isFolder && entry.attributes != 0)
      SetFileAttributesA((target + entry.path.Joined()).c_str(), entry.attributes);
  if (!leftToFinish) return {};
  PendingFinish pending{std::move(held), install.TakePlan()};
  if (finishLater)
    *finishLater = std::make_unique<PendingFinish>(std::move(pending));
  else
    FinishInstall(std::move(pending), std::atomic<bool>{false});
  return {};
}
