// The phases of the install engine alone, for bench/README.md: the package given as a file, no
// window, no download. Installs it into an empty folder, then again as an update over it, and
// times each phase from the engine's own points:
//   plan: the record of an earlier install looked for, the package's listing read and checked,
//         the disk looked at, the plan made;
//   write: the record written and flushed, the folders made, every file written (and flushed
//          behind);
//   commit: the remaining flushes waited for, the held-file check, the renames, the files the
//           package does not name moved;
//   finish: an update's earlier tree deleted, the record removed (after the box, in the program).
//
//   install-phases.exe PACKAGE FOLDER RUNS
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "install/archive/install_recovery.h"
#include "install/archive/package_extract.h"

namespace {

using bench::Median;
using bench::Narrow;
using bench::NowMs;
using bench::RemoveTree;

struct Phases {
  double plan = 0, write = 0, commit = 0, finish = 0;
};

bool Run(const std::string& package, const std::string& folder, Phases& phases) {
  double start = NowMs(), checked = 0, staged = 0;
  extractPointReached = [&](ExtractPoint point) {
    (point == ExtractPoint::kLayoutChecked ? checked : staged) = NowMs();
  };
  bool finishLater = false;
  ExtractResult result = ExtractZipPackage(package, folder, nullptr, &finishLater);
  const double committed = NowMs();
  extractPointReached = nullptr;
  if (!result) return false;
  const std::atomic<bool> stop{false};
  if (finishLater) FinishInstall(folder, stop);
  phases = {checked - start, staged - checked, committed - staged, NowMs() - committed};
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: install-phases PACKAGE FOLDER RUNS\n");
    return 2;
  }
  const std::string package = Narrow(argv[1]), folder = Narrow(argv[2]);
  const int runs = std::max(1, _wtoi(argv[3]));
  for (const bool update : {false, true}) {
    std::vector<double> plan, write, commit, finish;
    for (int i = 0; i <= runs; ++i) {  // the first is a warm-up
      if (!update) RemoveTree(folder);
      CreateDirectoryA(folder.c_str(), nullptr);
      if (update && i == 0) {
        Phases first;
        if (!Run(package, folder, first)) return 1;
      }
      Phases phases;
      if (!Run(package, folder, phases)) {
        std::fprintf(stderr, "the install failed\n");
        return 1;
      }
      if (i == 0) continue;
      plan.push_back(phases.plan);
      write.push_back(phases.write);
      commit.push_back(phases.commit);
      finish.push_back(phases.finish);
    }
    std::printf("%s phases median ms: plan %.1f, write %.1f, commit %.1f, finish %.1f\n",
                update ? "update" : "install", Median(plan), Median(write), Median(commit), Median(finish));
  }
  RemoveTree(folder);
  return 0;
}
