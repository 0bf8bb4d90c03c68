#pragma once
// A list box by its handle, no ownership: one message per method, but for the texts, whose
// length is asked first.
#include <windows.h>

#include <string>

#include "ui/window_ref.h"

namespace ui {

class ListBox : public WindowRef {
 public:
  using WindowRef::WindowRef;

  int Count() const { return static_cast<int>(Send(LB_GETCOUNT, 0, 0)); }
  // The selected index, -1 when nothing is selected.
  int Selected() const {
    LRESULT index = Send(LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? -1 : static_cast<int>(index);
  }
  // LB_SETCURSEL sends no LBN_SELCHANGE, so selecting never echoes back to a listener.
  void Select(int index) const { Send(LB_SETCURSEL, static_cast<WPARAM>(index), 0); }
  void Clear() const { Send(LB_RESETCONTENT, 0, 0); }
  // The new item's index, negative on failure.
  int Add(const std::wstring& text) const {
    return static_cast<int>(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
  }
  void SetItemData(int index, LPARAM data) const { Send(LB_SETITEMDATA, static_cast<WPARAM>(index), data); }
  LPARAM ItemData(int index) const { return Send(LB_GETITEMDATA, static_cast<WPARAM>(index), 0); }
  void SetItemHeight(int pixels) const { Send(LB_SETITEMHEIGHT, 0, pixels); }
  std::wstring Text(int index) const;
  // The selected item's text, "" when nothing is selected.
  std::wstring SelectedText() const;
};

}  // namespace ui
