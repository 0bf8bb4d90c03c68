#include "windows/window_ops.h"

#include "windows/target_call.h"

namespace {
constexpr UINT kMoveFlags = SWP_NOSIZE | SWP_NOOWNERZORDER;  // 0x0201
constexpr UINT kZOrderFlags = SWP_NOMOVE | SWP_NOSIZE;       // 0x0003
constexpr int kShakeOffset = 15;
constexpr int kShakeRounds = 20;

void MoveTo(HWND window, int x, int y) { SetWindowPos(window, HWND_TOP, x, y, 0, 0, kMoveFlags); }

// Out and back 20 times, the offset changing sign each time, so the user can spot the window and
// it ends where it began.
void Shake(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  int d = kShakeOffset;
  for (int round = 0; round < kShakeRounds; ++round) {
    MoveTo(window, rect.left + d, rect.top + d);
    MoveTo(window, rect.left, rect.top);
    d = -d;
  }
}

// The close request waits for the target to handle it (it may ask its user first), but not for
// a target that hangs.
void RequestClose(HWND window) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, INFINITE, &answer);
}

void RunOperation(WindowOperation operation, HWND target) {
  switch (operation) {
    case WindowOperation::kResetPosition:
      MoveTo(target, 0, 0);
      break;
    case WindowOperation::kPinOnTop:
      SetWindowPos(target, HWND_TOPMOST, 0, 0, 0, 0, kZOrderFlags);
      break;
    case WindowOperation::kUnpin:
      SetWindowPos(target, HWND_NOTOPMOST, 0, 0, 0, 0, kZOrderFlags);
      break;
    case WindowOperation::kDisable:
      EnableWindow(target, FALSE);
      break;
    case WindowOperation::kEnable:
      EnableWindow(target, TRUE);
      break;
    case WindowOperation::kShake:
      Shake(target);
      break;
    case WindowOperation::kClose:
      RequestClose(target);
      break;
  }
}
}  // namespace

void ApplyWindowOperation(WindowOperation operation, HWND target) {
  RunWhileTargetAnswers(target, [operation, target] { RunOperation(operation, target); });
}
