#pragma once
// The install's files created a few ahead of the one being written, on a thread of their own:
// under Wine each new name costs a call to the server and a scan of its folder, which then run
// beside the previous file's data. A file created and never written is an empty staged copy, which
// the undo removes by its name like any other.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/own_item.h"
#include "install/archive/staged_install.h"

class CreatedAhead {
 public:
  struct Created {
    base::CheckedOpen file;
    std::string at;  // the name a failure to create it is about
  };

  // Creates the plan's files 0 to count - 1 in that order, never more than a few ahead of Next.
  CreatedAhead(StagedInstall& install, size_t count);
  CreatedAhead(const CreatedAhead&) = delete;
  CreatedAhead& operator=(const CreatedAhead&) = delete;
  // Stops the creating; what was created and not taken is closed.
  ~CreatedAhead();

  // The next file, once it is created; after one that failed, none is created.
  Created Next();

 private:
  void Run();
  Created Create(size_t index);

  StagedInstall& install_;
  const size_t count_;
  std::mutex guard_;  // over what follows
  std::condition_variable changed_;
  std::vector<std::optional<Created>> made_;
  size_t madeCount_ = 0;
  size_t taken_ = 0;
  bool stop_ = false;
  std::exception_ptr thrown_;
  std::thread thread_;  // not joinable: each file is created when it is asked for
};
