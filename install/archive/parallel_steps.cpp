#include "install/archive/parallel_steps.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// Measured under Wine on 2,000 renames: two threads halve their time, four take it to a third. But
// each thread beside the first costs about 1.2 MB of working set there (it is not the stack), and
// the install must stay within 8 MB of the idle program: two.
constexpr unsigned kThreads = 2;
}  // namespace

size_t RunStepsUntilFailure(size_t count, const std::function<bool(size_t)>& step) {
  std::atomic<size_t> next{0};
  std::atomic<size_t> failed{count};
  auto work = [&] {
    while (failed.load() == count) {
      size_t i = next.fetch_add(1);
      if (i >= count) return;
      bool done = false;
      try {
        done = step(i);
      } catch (const std::exception&) {
        // Out of memory in a step: it failed.
      }
      if (done) continue;
      size_t lowest = failed.load();
      while (i < lowest && !failed.compare_exchange_weak(lowest, i)) {
      }
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned k = 1; k < kThreads && k < count; ++k) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the ones there do the work
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  return failed.load();
}
