#pragma once
// One writer per Plugins folder: this process's writers' lock, then the folder resolved once and
// its lock file, which holds across processes. An install takes the hold once, before its
// recovery, and moves it with its plan into the finishing step on another thread, so that no other
// writer comes between the two; a recovery and the uninstall take the same.
#include <windows.h>

#include <optional>
#include <string>

#include "base/folder_lock.h"
#include "base/reached_path.h"

struct Writers;

// This process's writers' lock: one holder at a time. The thread that holds it may take it again
// (the uninstall recovers under its own hold); a hold may move to another thread, which then
// adopts it.
class WritesToken {
 public:
  // Waits while another thread holds the lock.
  static WritesToken Take();
  // The lock, or nothing at once when another thread holds it.
  static std::optional<WritesToken> TryTake();

  WritesToken(WritesToken&& other) noexcept : owns_(other.owns_) { other.owns_ = false; }
  WritesToken& operator=(WritesToken&&) = delete;
  WritesToken(const WritesToken&) = delete;
  WritesToken& operator=(const WritesToken&) = delete;
  ~WritesToken();

  // On the thread the hold was moved to: from now on the hold is this thread's, and the thread
  // that took it waits like any other.
  void Adopt();

 private:
  WritesToken() = default;
  // The lock taken (again) by this thread; writers.guard is held.
  static WritesToken Claimed(Writers& writers);
  bool owns_ = false;
};

class HeldFolder {
 public:
  enum class State {
    kHeld,
    kNoFolder,  // an empty path, or one that does not resolve
    kBusy,      // another process holds the folder's lock: its install is running
    kFailed,    // the lock file could not be made; lockError() says why
  };

  // folder: ANSI code page, with or without a trailing "\". Waits for this process's other
  // writers, never for another process.
  static HeldFolder Take(const std::string& folder);

  HeldFolder(HeldFolder&&) noexcept = default;
  HeldFolder& operator=(HeldFolder&&) = delete;

  State state() const { return state_; }
  explicit operator bool() const { return state_ == State::kHeld; }
  // While held: the folder as resolved when it was taken, and its path with a trailing "\".
  const base::ResolvedFolder& root() const { return *root_; }
  const std::string& folder() const { return folder_; }
  DWORD lockError() const { return lock_ ? lock_->error() : 0; }
  // The hold moved to this thread (WritesToken::Adopt).
  void Adopt() { writes_.Adopt(); }

 private:
  HeldFolder(WritesToken writes, std::string folder) : writes_(std::move(writes)), folder_(std::move(folder)) {}
  WritesToken writes_;
  std::string folder_;
  std::optional<base::ResolvedFolder> root_;
  std::optional<base::FolderLock> lock_;
  State state_ = State::kNoFolder;
};
