#include "ui/handed_position.h"

namespace ui {

void HandedPosition::Hand(HWND window, int position) {
  if (position < 0) position = 0;
  // Only the hand that found nothing waiting posts: one notification carries any number of hands.
  if (pending_.exchange(position) != kNone) return;
  // A window that is gone, or a full queue: nobody will take it, so the next hand posts again.
  if (!PostMessageW(window, kMsgPositionHanded, 0, 0)) pending_.store(kNone);
}

std::optional<int> HandedPosition::Take() {
  const int position = pending_.exchange(kNone);
  if (position == kNone) return std::nullopt;
  return position;
}

}  // namespace ui
