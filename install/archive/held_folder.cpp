#include "install/archive/held_folder.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/paths.h"
#include "base/text.h"
#include "discovery/plugin_names.h"

// Not a mutex: a mutex belongs to the thread that locked it, and an install's hold ends on the
// finishing step's thread.
struct Writers {
  std::mutex guard;
  std::condition_variable freed;
  bool held = false;
  std::thread::id owner;
  int depth = 0;
};

namespace {

Writers& ProcessWriters() {
  static Writers writers;
  return writers;
}

}  // namespace

WritesToken WritesToken::Claimed(Writers& writers) {
  writers.held = true;
  writers.owner = std::this_thread::get_id();
  ++writers.depth;
  WritesToken token;
  token.owns_ = true;
  return token;
}

WritesToken WritesToken::Take() {
  Writers& writers = ProcessWriters();
  std::unique_lock<std::mutex> guard(writers.guard);
  const std::thread::id self = std::this_thread::get_id();
  writers.freed.wait(guard, [&] { return !writers.held || writers.owner == self; });
  return Claimed(writers);
}

std::optional<WritesToken> WritesToken::TryTake() {
  Writers& writers = ProcessWriters();
  std::lock_guard<std::mutex> guard(writers.guard);
  if (writers.held && writers.owner != std::this_thread::get_id()) return std::nullopt;
  return Claimed(writers);
}

WritesToken::~WritesToken() {
  if (!owns_) return;
  Writers& writers = ProcessWriters();
  std::lock_guard<std::mutex> guard(writers.guard);
  if (--writers.depth > 0) return;
  writers.held = false;
  writers.owner = {};
  writers.freed.notify_all();
}

void WritesToken::Adopt() {
  if (!owns_) return;
  Writers& writers = ProcessWriters();
  std::lock_guard<std::mutex> guard(writers.guard);
  writers.owner = std::this_thread::get_id();
}

HeldFolder HeldFolder::Take(const std::string& folderPath) {
  const std::string folder = base::EndsWithSeparator(folderPath) ? folderPath : folderPath + '\\';
  HeldFolder held(WritesToken::Take(), folder);
  if (folderPath.empty()) return held;  // "\\" would be the drive's root
  held.root_ = base::ResolvedFolder::Resolve(base::FromAnsi(folder));
  if (!held.root_) return held;
  held.lock_.emplace(base::FolderLock::Take(held.root_->Path(), kLockName));
  if (held.lock_->state() == base::FolderLock::State::kBusy)
    held.state_ = State::kBusy;
  else
    held.state_ = *held.lock_ ? State::kHeld : State::kFailed;
  return held;
}
