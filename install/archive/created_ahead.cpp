/*
 * A worker thread creates the staged files in plan order and leaves each in its slot, from which
 * Next moves it out to the caller. The mutex guards slots and counts, and one condition variable
 * wakes both sides: the worker when a file is taken, Next when one is made.
 */
#include "install/archive/created_ahead.h"

#include <system_error>

#include "install/archive/install_plan.h"

namespace {
// Enough to keep the creating ahead of the writing; each holds an open file.
constexpr size_t kAhead = 16;
}  // namespace

CreatedAhead::CreatedAhead(StagedInstall& install, size_t count) : install_(install), count_(count), made_(count) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: Next creates each file itself.
  }
}

// The worker uses this object and the install, so it must be joined before either goes; a creation
// under way is finished first.
CreatedAhead::~CreatedAhead() {
  {
    std::lock_guard<std::mutex> hold(guard_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

CreatedAhead::Created CreatedAhead::Create(size_t index) {
  const PlannedFile& file = install_.plan().files.at(index);
  Created created;
  created.at = install_.target() + file.path;
  if (file.swapped) {
    created.at = StagedPathOf(install_.target(), install_.plan(), file);
    created.file = install_.StageFinal(index);
  } else {
    created.file = install_.Stage(index, created.at);
  }
  return created;
}

void CreatedAhead::Run() {
  try {
    for (size_t index = 0; index < count_; ++index) {
      {
        std::unique_lock<std::mutex> hold(guard_);
        // With 3 files taken, indexes up to 18 may be created; 19 waits for the next take.
        changed_.wait(hold, [&] { return stop_ || index < taken_ + kAhead; });
        if (stop_) return;
      }
      // Done without the lock, so Next can take earlier files meanwhile.
      Created created = Create(index);
      const bool made = static_cast<bool>(created.file);
      {
        std::lock_guard<std::mutex> hold(guard_);
        made_[index] = std::move(created);
        ++madeCount_;
      }
      changed_.notify_all();
      if (!made) return;  // the writer stops at it: nothing after it is created
    }
  } catch (...) {
    {
      std::lock_guard<std::mutex> hold(guard_);
      thrown_ = std::current_exception();
    }
    changed_.notify_all();
  }
}

// Call at most count times, and not after a failed file: nothing more would come to end the wait.
CreatedAhead::Created CreatedAhead::Next() {
  if (!thread_.joinable()) return Create(taken_++);
  Created next;
  {
    std::unique_lock<std::mutex> hold(guard_);
    changed_.wait(hold, [&] { return madeCount_ > taken_ || thrown_; });
    // Files made before the exception are handed out first; it surfaces only once they are used
    // up.
    if (madeCount_ <= taken_) std::rethrow_exception(thrown_);
    next = std::move(*made_[taken_]);
    made_[taken_].reset();
    ++taken_;
  }
  changed_.notify_all();
  return next;
}
