#include "windows/target_call.h"

#include <memory>
#include <system_error>
#include <thread>

#include "base/handles.h"

namespace {
// How often the wait looks at the target; the platform counts a program as hung after about 5 s
// without taking messages, so this adds little to that.
constexpr DWORD kPollMs = 50;

bool CallFinished(HANDLE done) { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }
}  // namespace

bool RunWhileTargetAnswers(HWND target, std::function<void()> call) {
  if (!IsWindow(target) || IsHungAppWindow(target)) return false;
  // Shared with the helper, which may outlive this wait.
  auto done = std::make_shared<base::UniqueHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!*done) return false;
  try {
    std::thread([done, call = std::move(call)] {
      try {
        call();
      } catch (const std::exception&) {
        // Nothing may leave a thread's function; the call counts as finished.
      }
      SetEvent(done->get());
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  HANDLE event = done->get();
  for (;;) {
    // MWMO_INPUTAVAILABLE: a sent message that came in while the last one was handled wakes the
    // wait too. Without it the wait sleeps through it, and a target that waits for this thread's
    // answer (an activation it sends on) waits for ever, answering everything else.
    DWORD woke = MsgWaitForMultipleObjectsEx(1, &event, kPollMs, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0) return true;
    // Lets the messages that other threads send this one through (the target's replies among
    // them), as a synchronous send would; posted messages and input wait. Also after a timeout,
    // so that none is left waiting whatever the wait reported.
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    // Looked at after every wake: a steady stream of sent messages must not put it off.
    if (!IsWindow(target) || IsHungAppWindow(target)) return CallFinished(event);
  }
}
