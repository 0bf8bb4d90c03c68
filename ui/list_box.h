#pragma once
// A list box by its handle: one message per method, no ownership.
#include <windows.h>

#include <string>

namespace ui {

class ListBox {
 public:
  explicit ListBox(HWND hwnd = nullptr) : hwnd_(hwnd) {}
  HWND hwnd() const { return hwnd_; }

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

 private:
  LRESULT Send(UINT msg, WPARAM wp, LPARAM lp) const { return SendMessageW(hwnd_, msg, wp, lp); }
  HWND hwnd_;
};

}  // namespace ui
