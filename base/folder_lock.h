#pragma once
// One writer per Plugins folder across processes: an elevated copy beside a normal one, or another
// user on the shared all-users folder, must not install, recover or uninstall into a folder that
// another process is writing. The lock is a small file at the folder's top, held open without
// sharing for as long as the work runs; a second process cannot open it and is told so. The
// process itself may take it again (an install recovers first under the lock it holds).
#include <windows.h>

#include <string>

namespace base {

class FolderLock {
 public:
  enum class State {
    kHeld,
    kBusy,    // another process holds it: another copy of the program is writing this folder
    kFailed,  // it could not be made (error says why; kLeadsElsewhere for a link under its name)
  };

  // The lock file name in folder (UTF-16, with or without a trailing "\"): a name the folder's
  // other readers do not load. The file is empty and removed when the last holder lets go; one a
  // power cut left is simply taken over. Never waits for another process.
  static FolderLock Take(const std::wstring& folder, const std::wstring& name);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  State state() const { return state_; }
  DWORD error() const { return error_; }
  explicit operator bool() const { return state_ == State::kHeld; }

 private:
  FolderLock(std::wstring key, State state, DWORD error) : key_(std::move(key)), state_(state), error_(error) {}
  std::wstring key_;  // the folded lock path while held; "" otherwise
  State state_;
  DWORD error_;
};

}  // namespace base
