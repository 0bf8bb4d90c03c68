#include "base/folder_lock.h"

#include <map>
#include <mutex>
#include <optional>

#include "base/handles.h"
#include "base/own_item.h"
#include "base/paths.h"
#include "base/reached_path.h"
#include "base/text.h"

namespace base {

namespace {

struct Held {
  UniqueFile file;
  int holders = 0;
};

// The locks this process holds, by folded path: a second take in the same process is a count, the
// file opened once.
struct Locks {
  std::mutex guard;
  std::map<std::wstring, Held> held;
};
Locks& ProcessLocks() {
  static Locks locks;
  return locks;
}

std::wstring WithoutTrailingBackslashes(std::wstring path) {
  while (path.size() > 1 && path.back() == L'\\') path.pop_back();
  return path;
}

}  // namespace

FolderLock FolderLock::Take(const std::wstring& folder, const std::wstring& name) {
  const std::wstring top = WithoutTrailingBackslashes(folder);
  if (top.empty()) return FolderLock({}, State::kFailed, ERROR_PATH_NOT_FOUND);
  const std::wstring path = top + L"\\" + name;
  const std::wstring key = FoldedCase(path);
  Locks& locks = ProcessLocks();
  std::lock_guard<std::mutex> hold(locks.guard);
  if (auto found = locks.held.find(key); found != locks.held.end()) {
    ++found->second.holders;
    return FolderLock(key, State::kHeld, 0);
  }
  std::optional<ResolvedFolder> root = ResolvedFolder::Resolve(top);
  if (!root) return FolderLock({}, State::kFailed, GetLastError() ? GetLastError() : ERROR_PATH_NOT_FOUND);
  // Sharing nothing: another process's open fails with a sharing violation while this one holds it.
  // The long form past MAX_PATH, as every check of it takes the path (base/paths.h).
  UniqueFile file(CreateFileW(LongPathForm(path).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  const DWORD opened = GetLastError();
  if (!file) {
    const bool busy = opened == ERROR_SHARING_VIOLATION || opened == ERROR_LOCK_VIOLATION;
    return FolderLock({}, busy ? State::kBusy : State::kFailed, opened);
  }
  // A link planted under the lock's name is neither kept open nor deleted; a file this open has
  // just made is the lock's own wherever it lies, and goes again, so that none is left unheld.
  if (!root->ReachesOwnPath(file.get(), path)) {
    if (opened != ERROR_ALREADY_EXISTS) DeleteOnClose(file.get(), 0);
    return FolderLock({}, State::kFailed, kLeadsElsewhere);
  }
  locks.held[key] = Held{std::move(file), 1};
  return FolderLock(key, State::kHeld, 0);
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : key_(std::move(other.key_)), state_(other.state_), error_(other.error_) {
  other.key_.clear();
  other.state_ = State::kFailed;
}

FolderLock::~FolderLock() {
  if (key_.empty()) return;
  Locks& locks = ProcessLocks();
  std::lock_guard<std::mutex> hold(locks.guard);
  auto found = locks.held.find(key_);
  if (found == locks.held.end() || --found->second.holders > 0) return;
  // Checked when it was opened, so the handle is the lock's own file.
  DeleteOnClose(found->second.file.get(), 0);
  locks.held.erase(found);
}

}  // namespace base
