#include "install/archive/parallel_steps.h"

#include <atomic>
#include <exception>
#include <mutex>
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
  std::mutex thrownLock;
  std::exception_ptr thrown;  // the first step's exception, thrown again on the caller's thread
  auto work = [&] {
    while (failed.load() == count) {
      size_t i = next.fetch_add(1);
      if (i >= count) return;
      bool done = false;
      try {
        done = step(i);
      } catch (const std::exception&) {
        std::lock_guard<std::mutex> hold(thrownLock);
        if (!thrown) thrown = std::current_exception();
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
  try {
    work();
  } catch (...) {
    for (std::thread& helper : helpers) helper.join();
    throw;
  }
  for (std::thread& helper : helpers) helper.join();
  if (thrown) std::rethrow_exception(thrown);
  return failed.load();
}
