#pragma once
// A tab control by its handle: one message per method, no ownership.
#include <windows.h>
#include <commctrl.h>

#include "ui/window_ref.h"

namespace ui {

class TabControl : public WindowRef {
 public:
  using WindowRef::WindowRef;

  int Count() const { return static_cast<int>(Send(TCM_GETITEMCOUNT, 0, 0)); }
  // The selected tab, -1 when none.
  int Selected() const { return static_cast<int>(Send(TCM_GETCURSEL, 0, 0)); }
  // TCM_SETCURSEL sends no TCN_SELCHANGING or TCN_SELCHANGE.
  void Select(int index) const { Send(TCM_SETCURSEL, static_cast<WPARAM>(index), 0); }
  // The new item's index, -1 on failure.
  int Insert(int index, const TCITEMW& item) const {
    return static_cast<int>(Send(TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
  }
  void SetItemSize(int width, int height) const { Send(TCM_SETITEMSIZE, 0, MAKELPARAM(width, height)); }
  void SetPadding(int horizontal, int vertical) const { Send(TCM_SETPADDING, 0, MAKELPARAM(horizontal, vertical)); }
  void SetImageList(HIMAGELIST images) const { Send(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)); }
  // Turns a window rectangle into its display area.
  void AdjustToDisplayArea(RECT& rect) const { Send(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rect)); }
};

}  // namespace ui
