#pragma once
// New files' data written through to the disk on a thread of its own while the next files are
// written: each flush waits for the disk (under Wine an fsync, about half a millisecond), and the
// writing need not wait with it. Every file handed in is flushed before WaitAll returns, and the
// install renames nothing live before that.
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "base/handles.h"

class FlushBehind {
 public:
  FlushBehind() = default;
  // Closes what is still waiting without flushing it: an install that ends before WaitAll is undone.
  ~FlushBehind();
  FlushBehind(const FlushBehind&) = delete;
  FlushBehind& operator=(const FlushBehind&) = delete;

  // Flushes file (named path, for a failure) and then closes it. Waits while many wait already:
  // each holds a descriptor, of which a process under Wine has only so many.
  void Add(base::UniqueFile file, const std::string& path);
  // Waits until every file handed in is flushed and closed: true when each flush worked; else
  // false, with the path and the error of the first that failed.
  bool WaitAll(std::string& failedPath, DWORD& error);

 private:
  struct Item {
    base::UniqueFile file;
    std::string path;
  };
  void Run();
  // One flush through the step seam; the first failure is kept.
  void Flush(Item& item);

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Item> waiting_;
  bool flushing_ = false;  // an item is out of the queue, not yet closed
  bool stopping_ = false;
  std::string failedPath_;
  DWORD error_ = 0;
  std::thread thread_;  // started with the first file
};
