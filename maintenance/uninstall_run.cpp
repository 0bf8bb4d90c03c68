#include "maintenance/uninstall_run.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

struct RemovalState {
  std::mutex lock;
  std::condition_variable ended;
  bool running = false;   // started, outcome not yet taken
  bool working = false;   // the removal itself runs
  std::optional<UninstallOutcome> outcome;
};
RemovalState state;

void Remove(std::wstring entry, HoldPluginFolders hold, HWND notify, UINT endedMessage) {
  UninstallOutcome outcome;
  try {
    outcome = RemovePlugin(entry, hold);
  } catch (const std::exception&) {
    // Memory ran out: what was deleted is gone, what was not stays, the record last of all.
    outcome.result = UninstallResult::kFailed;
  }
  {
    std::lock_guard<std::mutex> held(state.lock);
    state.outcome = std::move(outcome);
    state.working = false;
  }
  state.ended.notify_all();
  PostMessageW(notify, endedMessage, 0, 0);
}

}  // namespace

void StartUninstallRemoval(const std::wstring& entry, HoldPluginFolders hold, HWND notify, UINT endedMessage) {
  {
    std::lock_guard<std::mutex> held(state.lock);
    state.running = state.working = true;
    state.outcome.reset();
  }
  try {
    std::thread(Remove, entry, hold, notify, endedMessage).detach();
  } catch (const std::system_error&) {
    Remove(entry, hold, notify, endedMessage);
  }
}

bool UninstallRunning() {
  std::lock_guard<std::mutex> held(state.lock);
  return state.running;
}

std::optional<UninstallOutcome> TakeUninstallOutcome() {
  std::lock_guard<std::mutex> held(state.lock);
  if (!state.outcome) return std::nullopt;
  state.running = false;
  return std::exchange(state.outcome, std::nullopt);
}

void WaitForUninstallRemoval() {
  std::unique_lock<std::mutex> held(state.lock);
  state.ended.wait(held, [] { return !state.working; });
}
