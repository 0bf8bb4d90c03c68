#include "install/archive/flush_behind.h"

#include <system_error>

#include "install/archive/file_steps.h"

namespace {
constexpr size_t kMostWaiting = 64;
}  // namespace

FlushBehind::~FlushBehind() {
  {
    std::lock_guard<std::mutex> held(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FlushBehind::Flush(Item& item) {
  {
    std::lock_guard<std::mutex> held(lock_);
    if (error_ != 0) return;  // the install fails at WaitAll anyway
  }
  if (Retried(FileStep::kFlush, item.path, [&] { return FlushFileBuffers(item.file.get()) != 0; })) return;
  const DWORD error = GetLastError();
  std::lock_guard<std::mutex> held(lock_);
  if (error_ == 0) {
    error_ = error ? error : ERROR_WRITE_FAULT;
    failedPath_ = item.path;
  }
}

void FlushBehind::Run() {
  std::unique_lock<std::mutex> held(lock_);
  for (;;) {
    changed_.wait(held, [&] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    Item item = std::move(waiting_.front());
    waiting_.pop_front();
    const bool discard = stopping_;
    flushing_ = true;
    changed_.notify_all();
    held.unlock();
    if (!discard) Flush(item);
    item.file.reset();
    held.lock();
    flushing_ = false;
    changed_.notify_all();
  }
}

void FlushBehind::Add(base::UniqueFile file, const std::string& path) {
  Item item{std::move(file), path};
  std::unique_lock<std::mutex> held(lock_);
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // No thread to be had: flushed here, as it comes.
      held.unlock();
      Flush(item);
      return;
    }
  }
  changed_.wait(held, [&] { return waiting_.size() < kMostWaiting; });
  waiting_.push_back(std::move(item));
  changed_.notify_all();
}

bool FlushBehind::WaitAll(std::string& failedPath, DWORD& error) {
  std::unique_lock<std::mutex> held(lock_);
  changed_.wait(held, [&] { return waiting_.empty() && !flushing_; });
  failedPath = failedPath_;
  error = error_;
  return error_ == 0;
}
