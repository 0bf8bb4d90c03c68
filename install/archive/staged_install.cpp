#include "install/archive/staged_install.h"

#include <cstring>

#include "base/text.h"
#include "install/archive/file_steps.h"
#include "install/archive/install_recovery.h"
#include "install/archive/parallel_steps.h"


namespace {

// The file's new full name as the rename through a handle takes it: a path of the native name
// space, which both Windows and Wine read (a drive path is taken by Wine only).
std::wstring NativePath(const std::string& path) {
  std::wstring wide = base::FromAnsi(path);
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  full.resize(length);
  if (full.rfind(L"\\\\?\\", 0) == 0) return L"\\??\\" + full.substr(4);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\??\\UNC\\" + full.substr(2);
  return L"\\??\\" + full;
}

// Renames the open file; replace: a file already at path goes, else it stops the rename.
bool RenameTo(HANDLE file, const std::string& path, bool replace) {
  std::wstring name = NativePath(path);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.c_str(), info->FileNameLength);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

// The open file goes when its handle closes; a read-only file cannot be deleted as it is.
bool DeleteOnClose(HANDLE file, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Under Wine every open file holds a descriptor, and a process may have only so many (often 4,096):
// the files past this many are opened again by name for each step instead of being held.
constexpr size_t kHeldFiles = 1000;

// A file open for its rename and deletion; sharing nothing, it cannot be had while another
// program holds it.
// A brief hold by another program is waited out.
base::UniqueFile OpenToMove(const std::string& path) {
  base::UniqueFile file;
  Retried(FileStep::kOpenToMove, path, [&] {
    file.reset(CreateFileA(path.c_str(), DELETE | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return static_cast<bool>(file);
  });
  return file;
}

ExtractResult MoveFailed(const std::string& path, DWORD error) {
  bool inUse = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
  return {inUse ? ExtractStatus::kFileInUse : ExtractStatus::kCannotWrite, base::FromAnsi(path)};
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

bool StagedInstall::Begin(InstallJournal journal) {
  journal_ = std::move(journal);
  begun_ = WriteJournal(target_, journal_);
  return begun_;
}

bool StagedInstall::CreateFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr); }

base::UniqueFile StagedInstall::Stage(const std::string& path, bool replaces, DWORD oldAttributes) {
  // CREATE_ALWAYS: a staged copy that an earlier install left is taken over, unless something
  // still holds it.
  base::UniqueFile file(CreateFileA((path + kStagedSuffix).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) files_.push_back({path, replaces, oldAttributes, FILE_ATTRIBUTE_NORMAL});
  return file;
}

base::UniqueFile StagedInstall::StageFinal(const std::string& path) {
  base::UniqueFile file(
      CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) {
    files_.push_back({path, false, 0, FILE_ATTRIBUTE_NORMAL});
    files_.back().swapped = true;
  }
  return file;
}

bool StagedInstall::Staged(base::UniqueFile file, const FILETIME& lastWrite, DWORD newAttributes) {
  // Through the open handle: the same by path would cost a look-up of the name each.
  FILE_BASIC_INFO basic{};
  basic.LastWriteTime.LowPart = lastWrite.dwLowDateTime;
  basic.LastWriteTime.HighPart = static_cast<LONG>(lastWrite.dwHighDateTime);
  basic.FileAttributes = newAttributes;  // 0 leaves them as created
  if (!SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic)) {
    Abandon(std::move(file));
    return false;
  }
  if (newAttributes != 0) files_.back().newAttributes = newAttributes;
  // A file open below a folder keeps Windows from renaming the folder: a swapped one is let go.
  if (files_.size() <= kHeldFiles && !files_.back().swapped) files_.back().staged = std::move(file);
  return true;
}

void StagedInstall::Abandon(base::UniqueFile file) {
  file.reset();
  DeleteFileA((files_.back().path + (files_.back().swapped ? "" : kStagedSuffix)).c_str());
  files_.pop_back();
}

ExtractResult StagedInstall::Commit(std::function<void()>* leftToDo) {
  // The earlier files first: a file that another program holds open fails here, before any new
  // file is in place. A kept-back copy that an earlier install left under the same name is an
  // older copy of a file that is there: it goes.
  size_t stopped = RunStepsUntilFailure(files_.size(), [this](size_t i) {
    File& file = files_[i];
    if (!file.replaces || file.swapped) return true;
    file.earlier = OpenToMove(file.path);
    file.keptBack = file.earlier && RenameTo(file.earlier.get(), file.path + kKeptSuffix, true);
    if (!file.keptBack) file.error = GetLastError();
    if (i >= kHeldFiles) file.earlier.reset();
    return file.keptBack;
  });
  if (stopped != files_.size()) return Undo(MoveFailed(files_[stopped].path, files_[stopped].error));
  if (ExtractResult failed; !SwapFolders(failed)) return Undo(failed);
  stopped = RunStepsUntilFailure(files_.size(), [this](size_t i) {
    File& file = files_[i];
    if (file.swapped) return true;
    if (!file.staged) file.staged = OpenToMove(file.path + kStagedSuffix);
    file.placed = file.staged && RenameTo(file.staged.get(), file.path, false);
    if (!file.placed) file.error = GetLastError();
    if (i >= kHeldFiles) file.staged.reset();
    return file.placed;
  });
  if (stopped != files_.size()) return Undo(MoveFailed(files_[stopped].path, files_[stopped].error));

  ended_ = true;
  // The record goes once no kept-back copy is left; otherwise the next start finishes the job.
  bool allGone = true;
  for (File& file : files_) {
    if (!file.keptBack) continue;
    if (!file.earlier) file.earlier = OpenToMove(file.path + kKeptSuffix);
    allGone = file.earlier && DeleteOnClose(file.earlier.get(), file.oldAttributes) && allGone;
    file.earlier.reset();
  }
  files_.clear();
  if (!journal_.swapFolder.empty() && leftToDo)
    *leftToDo = [target = target_, journal = journal_] { CompleteInstall(target, journal); };
  else if (!journal_.swapFolder.empty())
    CompleteInstall(target_, journal_);
  else if (allGone)
    RemoveJournal(target_);
  return {};
}

bool StagedInstall::SwapFolders(ExtractResult& failed) {
  if (journal_.swapFolder.empty()) return true;
  const std::string final = target_ + journal_.swapFolder;
  // The held-file check of every earlier file, each open let go at once: on Windows one open
  // file below the folder would stop its rename.
  std::vector<DWORD> errors(journal_.earlierFiles.size());
  size_t stopped = RunStepsUntilFailure(journal_.earlierFiles.size(), [&](size_t i) {
    bool free = static_cast<bool>(OpenToMove(final + "\\" + journal_.earlierFiles[i]));
    if (!free) errors[i] = GetLastError();
    return free;
  });
  if (stopped != journal_.earlierFiles.size()) {
    failed = MoveFailed(final + "\\" + journal_.earlierFiles[stopped], errors[stopped]);
    return false;
  }
  auto rename = [&](const std::string& from, const std::string& to) {
    bool moved = Retried(FileStep::kFolderSwap, from, [&] { return MoveFileExA(from.c_str(), to.c_str(), 0); });
    if (!moved) failed = MoveFailed(final, GetLastError());
    return moved;
  };
  if (journal_.swapHadEarlier && !rename(final, final + kKeptSuffix)) return false;
  return rename(final + kStagedSuffix, final);
}

ExtractResult StagedInstall::Undo(ExtractResult why) {
  ended_ = true;
  // Every handle closed first: the steps go by name, and an open file could not be renamed back.
  files_.clear();
  if (!begun_) return why;
  RecoveryResult undone = UndoInstall(target_, journal_);
  if (undone.status == RecoveryStatus::kIncomplete) return {ExtractStatus::kRestoreIncomplete, undone.subject};
  return why;
}
