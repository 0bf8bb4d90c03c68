#include "install/archive/staged_install.h"

#include "base/text.h"


namespace {

// Removes a file whatever its attributes; a read-only file cannot be deleted as it is.
void RemoveFile(const std::string& path, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

ExtractResult MoveFailed(const std::string& path, DWORD error) {
  bool inUse = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
  return {inUse ? ExtractStatus::kFileInUse : ExtractStatus::kCannotWrite, base::FromAnsi(path)};
}

}  // namespace

StagedInstall::~StagedInstall() {
  if (committed_) return;
  RollBack();
}

bool StagedInstall::CreateFolder(const std::string& path) {
  if (!CreateDirectoryA(path.c_str(), nullptr)) return false;
  createdFolders_.push_back(path);
  return true;
}

base::UniqueFile StagedInstall::Stage(const std::string& path, bool replaces, DWORD oldAttributes) {
  // CREATE_ALWAYS: a staged copy that a killed install left and that could not be removed is
  // taken over, unless something still holds it.
  base::UniqueFile file(CreateFileA((path + kStagedSuffix).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) files_.push_back({path, replaces, oldAttributes, FILE_ATTRIBUTE_NORMAL});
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
  return true;
}

void StagedInstall::Abandon(base::UniqueFile file) {
  file.reset();
  DeleteFileA((files_.back().path + kStagedSuffix).c_str());
  files_.pop_back();
}

ExtractResult StagedInstall::Commit() {
  // The earlier files first: a file that another program holds open fails here, before any new
  // file is in place.
  for (File& file : files_) {
    if (!file.replaces) continue;
    if (!MoveFileExA(file.path.c_str(), (file.path + kKeptSuffix).c_str(), 0)) {
      ExtractResult failed = MoveFailed(file.path, GetLastError());
      RollBack();
      return failed;
    }
    file.keptBack = true;
  }
  for (File& file : files_) {
    if (!MoveFileExA((file.path + kStagedSuffix).c_str(), file.path.c_str(), 0)) {
      ExtractResult failed = MoveFailed(file.path, GetLastError());
      RollBack();
      return failed;
    }
    file.placed = true;
  }
  committed_ = true;
  for (const File& file : files_)
    if (file.keptBack) RemoveFile(file.path + kKeptSuffix, file.oldAttributes);
  return {};
}

void StagedInstall::RollBack() {
  for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
    if (file->placed) RemoveFile(file->path, file->newAttributes);
    if (file->keptBack) MoveFileExA((file->path + kKeptSuffix).c_str(), file->path.c_str(), 0);
    if (!file->placed) RemoveFile(file->path + kStagedSuffix, file->newAttributes);
  }
  files_.clear();
  // Deepest first; a folder that holds something again is left.
  for (auto folder = createdFolders_.rbegin(); folder != createdFolders_.rend(); ++folder)
    RemoveDirectoryA(folder->c_str());
  createdFolders_.clear();
}
