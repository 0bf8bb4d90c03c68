/*
 * Reads item text by measuring, copying and trimming, with an empty string for failure or no
 * selection.
 */
#include "ui/list_box.h"

namespace ui {

std::wstring ListBox::Text(int index) const {
  LRESULT length = Send(LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) return {};
  // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, hence one more.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  LRESULT copied = Send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
  return text;
}

std::wstring ListBox::SelectedText() const {
  int index = Selected();
  return index < 0 ? std::wstring() : Text(index);
}

}  // namespace ui
