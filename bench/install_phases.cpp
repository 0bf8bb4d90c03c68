// The phases of the install engine alone, for bench/README.md: the package given as a file, no
// window, no download. Installs PACKAGE into an empty folder, updates over it with itself (the same
// names), and updates a fresh install of it with NEXT (every name changed), timing each phase from
// the engine's own points:
//   plan: the record of an earlier install looked for, the package's listing read and checked,
//         the disk looked at, the plan made;
//   write: the record written and flushed, the folders made, every file written;
//   commit: the held-file check, the renames, the files the package does not name moved;
//   finish: every new file flushed, an update's earlier tree deleted, the record removed (after
//           the box, in the program).
//
//   install-phases.exe PACKAGE NEXT FOLDER RUNS
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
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
  std::unique_ptr<PendingFinish> finish;
  ExtractResult result = ExtractZipPackage(package, folder, nullptr, &finish);
  const double committed = NowMs();
  extractPointReached = nullptr;
  if (!result) return false;
  const std::atomic<bool> stop{false};
  if (finish) FinishInstall(std::move(*finish), stop);
  phases = {checked - start, staged - checked, committed - staged, NowMs() - committed};
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: install-phases PACKAGE NEXT FOLDER RUNS\n");
    return 2;
  }
  const std::string package = Narrow(argv[1]), next = Narrow(argv[2]), folder = Narrow(argv[3]);
  const int runs = std::max(1, _wtoi(argv[4]));
  enum class Kind { kInstall, kSameNames, kNamesChanged };
  const struct {
    Kind kind;
    const char* name;
  } kinds[] = {{Kind::kInstall, "install"},
               {Kind::kSameNames, "update, the same names"},
               {Kind::kNamesChanged, "update, the names changed"}};
  for (const auto& shape : kinds) {
    std::vector<double> plan, write, commit, finish;
    for (int i = 0; i <= runs; ++i) {  // the first is a warm-up
      // Each timed update goes over a fresh install of the package; the same names' over the last.
      if (shape.kind != Kind::kSameNames || i == 0) RemoveTree(folder);
      bench::CreateFolderPath(folder);
      Phases phases;
      if (shape.kind != Kind::kInstall && (shape.kind == Kind::kNamesChanged || i == 0) && !Run(package, folder, phases))
        return 1;
      if (!Run(shape.kind == Kind::kNamesChanged ? next : package, folder, phases)) {
        std::fprintf(stderr, "the install failed\n");
        return 1;
      }
      if (i == 0) continue;
      plan.push_back(phases.plan);
      write.push_back(phases.write);
      commit.push_back(phases.commit);
      finish.push_back(phases.finish);
    }
    std::printf("%s phases median ms: plan %.1f, write %.1f, commit %.1f, finish %.1f\n", shape.name, Median(plan),
                Median(write), Median(commit), Median(finish));
  }
  RemoveTree(folder);
  return 0;
}
