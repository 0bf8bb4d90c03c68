#include "install/archive/staged_install.h"

#include <cstring>

#include "base/text.h"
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

// Renames the open file in place of nothing: a file already at path stops it.
bool RenameTo(HANDLE file, const std::string& path) {
  std::wstring name = NativePath(path);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.c_str(), info->FileNameLength);
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

// The open file goes when its handle closes; a read-only file cannot be deleted as it is.
void DeleteOnClose(HANDLE file, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Under Wine every open file holds a descriptor, and a process may have only so many (often 4,096):
// the files past this many are opened again by name for each step instead of being held.
constexpr size_t kHeldFiles = 1000;

// Removes a file whatever its attributes; a read-only file cannot be deleted as it is.
void RemoveFile(const std::string& path, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path.c_str());
}

// A file open for its rename and deletion; sharing nothing, it cannot be had while another
// program holds it.
base::UniqueFile OpenToMove(const std::string& path) {
  return base::UniqueFile(CreateFileA(path.c_str(), DELETE | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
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
  base::UniqueFile file(CreateFileA((path + kStagedSuffix).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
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
  if (files_.size() <= kHeldFiles) files_.back().staged = std::move(file);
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
  size_t stopped = RunStepsUntilFailure(files_.size(), [this](size_t i) {
    File& file = files_[i];
    if (!file.replaces) return true;
    file.earlier = OpenToMove(file.path);
    file.keptBack = file.earlier && RenameTo(file.earlier.get(), file.path + kKeptSuffix);
    if (!file.keptBack) file.error = GetLastError();
    if (i >= kHeldFiles) file.earlier.reset();
    return file.keptBack;
  });
  if (stopped == files_.size()) {
    stopped = RunStepsUntilFailure(files_.size(), [this](size_t i) {
      File& file = files_[i];
      if (!file.staged) file.staged = OpenToMove(file.path + kStagedSuffix);
      file.placed = file.staged && RenameTo(file.staged.get(), file.path);
      if (!file.placed) file.error = GetLastError();
      if (i >= kHeldFiles) file.staged.reset();
      return file.placed;
    });
  }
  if (stopped != files_.size()) {
    ExtractResult failed = MoveFailed(files_[stopped].path, files_[stopped].error);
    RollBack();
    return failed;
  }
  committed_ = true;
  for (File& file : files_) {
    if (!file.keptBack) continue;
    if (!file.earlier) file.earlier = OpenToMove(file.path + kKeptSuffix);
    if (file.earlier) DeleteOnClose(file.earlier.get(), file.oldAttributes);
    file.earlier.reset();
  }
  files_.clear();
  return {};
}

void StagedInstall::RollBack() {
  for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
    // The new file, placed or still staged, goes first: its place is then free for the earlier one.
    if (file->staged) {
      DeleteOnClose(file->staged.get(), file->newAttributes);
      file->staged.reset();
    } else {
      RemoveFile(file->placed ? file->path : file->path + kStagedSuffix, file->newAttributes);
    }
    if (file->keptBack) {
      if (file->earlier)
        RenameTo(file->earlier.get(), file->path);
      else
        MoveFileExA((file->path + kKeptSuffix).c_str(), file->path.c_str(), 0);
    }
  }
  files_.clear();
  // Deepest first; a folder that holds something again is left.
  for (auto folder = createdFolders_.rbegin(); folder != createdFolders_.rend(); ++folder)
    RemoveDirectoryA(folder->c_str());
  createdFolders_.clear();
}
