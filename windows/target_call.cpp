#include "windows/target_call.h"

#include <memory>

#include "base/handles.h"

namespace {
// How often the wait looks at the target; the platform counts a program as hung after about 5 s
// without taking messages, so this adds little to that.
constexpr DWORD kPollMs = 50;

bool CallFinished(HANDLE done) { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }

struct PendingCall {
  std::function<void()> call;
};

DWORD WINAPI RunPendingCall(void* parameter) {
  std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(parameter));
  try {
    pending->call();
  } catch (const std::exception&) {
    // Nothing may leave a thread's function; the call counts as finished.
  }
  return 0;
}
}  // namespace

bool RunWhileTargetAnswers(HWND target, std::function<void()> call) {
  if (!IsWindow(target) || IsHungAppWindow(target)) return false;
  auto pending = std::make_unique<PendingCall>(PendingCall{std::move(call)});
  // The helper's own handle, signalled however the helper ends: an event set at the end of its
  // work was once seen never set, the helper gone, and the page waited for ever. The helper may
  // outlive this wait; closing the handle does not end it.
  base::UniqueHandle helper(CreateThread(nullptr, 0, RunPendingCall, pending.get(), 0, nullptr));
  if (!helper) return false;
  pending.release();  // the helper's now
  HANDLE ended = helper.get();
  for (;;) {
    // MWMO_INPUTAVAILABLE: a sent message that came in while the last one was handled wakes the
    // wait too, so that a target waiting for this thread's answer is not left waiting.
    DWORD woke = MsgWaitForMultipleObjectsEx(1, &ended, kPollMs, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0) return true;
    // Lets the messages that other threads send this one through (the target's replies among
    // them), as a synchronous send would; posted messages and input wait. Also after a timeout,
    // so that none is left waiting whatever the wait reported.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    // Looked at after every wake: a steady stream of sent messages must not put it off.
    if (!IsWindow(target) || IsHungAppWindow(target)) return CallFinished(ended);
  }
}
