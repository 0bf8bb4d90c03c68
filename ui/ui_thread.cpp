#include "ui/ui_thread.h"

#include <condition_variable>
#include <list>
#include <mutex>

namespace ui {

namespace {

enum class CallState { kQueued, kRunning, kRan, kFailed };

// Lives on the waiting worker's stack until its state is kRan or kFailed.
struct QueuedCall {
  HWND window;
  const std::function<void()>* fn;
  CallState state;
};

std::mutex queueLock;
std::condition_variable callFinished;
std::list<QueuedCall*> queue;

QueuedCall* TakeQueuedCall(HWND window) {
  std::lock_guard<std::mutex> hold(queueLock);
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if ((*it)->window != window) continue;
    QueuedCall* call = *it;
    queue.erase(it);
    call->state = CallState::kRunning;
    return call;
  }
  return nullptr;
}

}  // namespace

bool RunOnUiThread(HWND formWindow, const std::function<void()>& fn) {
  if (GetWindowThreadProcessId(formWindow, nullptr) == GetCurrentThreadId()) {
    fn();
    return true;
  }
  QueuedCall call{formWindow, &fn, CallState::kQueued};
  {
    std::lock_guard<std::mutex> hold(queueLock);
    queue.push_back(&call);
  }
  SendMessageW(formWindow, kMsgRunOnUiThread, 0, 0);
  std::unique_lock<std::mutex> hold(queueLock);
  if (call.state == CallState::kQueued) {  // the window is gone or never looked
    queue.remove(&call);
    return false;
  }
  // Another notification may have taken the call and still be running it (inside a message
  // box's loop, say), while this one came back empty-handed.
  callFinished.wait(hold, [&] { return call.state == CallState::kRan || call.state == CallState::kFailed; });
  return call.state == CallState::kRan;
}

void RunQueuedUiCalls(HWND formWindow) {
  // The worker sends; a posted message, or one sent from this very thread, is nobody's call.
  if ((InSendMessageEx(nullptr) & ISMEX_SEND) == 0) return;
  while (QueuedCall* call = TakeQueuedCall(formWindow)) {
    CallState done = CallState::kRan;
    try {
      (*call->fn)();
    } catch (...) {
      done = CallState::kFailed;
    }
    {
      std::lock_guard<std::mutex> hold(queueLock);
      call->state = done;
    }
    callFinished.notify_all();
  }
}

}  // namespace ui
