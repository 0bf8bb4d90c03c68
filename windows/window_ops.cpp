#include "windows/window_ops.h"

#include "ui/message_box.h"
#include "windows/page_record.h"
#include "windows/target_call.h"
#include "windows/window_list.h"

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

void RunOperation(int operation, HWND target) {
  switch (operation) {
    case kResetPosition:
      MoveTo(target, 0, 0);
      break;
    case kPinOnTop:
      SetWindowPos(target, HWND_TOPMOST, 0, 0, 0, 0, kZOrderFlags);
      break;
    case kUnpin:
      SetWindowPos(target, HWND_NOTOPMOST, 0, 0, 0, 0, kZOrderFlags);
      break;
    case kDisable:
      EnableWindow(target, FALSE);
      break;
    case kEnable:
      EnableWindow(target, TRUE);
      break;
    case kShake:
      Shake(target);
      break;
    case kClose:
      RequestClose(target);
      break;
  }
}
}  // namespace

void ApplyWindowOperation(int operation, HWND page) {
  if (operation < 0 || operation >= kOperationCount) return;
  HWND list = GetDlgItem(page, kList1Id);
  LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) {
    ui::ShowMessage(page, L"请选中要操作的窗口再操作！");
    return;
  }
  auto target = reinterpret_cast<HWND>(SendMessageW(list, LB_GETITEMDATA, selected, 0));
  if (!IsWindow(target)) {
    ui::ShowMessage(GetAncestor(page, GA_ROOT), L"窗口已被销毁，请刷新列表后再操作！");
    return;
  }
  // A hung SketchUp would block these calls for good; the page goes on without them instead.
  RunWhileTargetAnswers(target, [operation, target] { RunOperation(operation, target); });
  if (operation == kClose) RefreshWindowList();
}
