#include "ui/message_box.h"

#include "ui/app_data.h"

namespace ui {

int ShowMessage(HWND owner, const std::wstring& text, UINT flags, const std::wstring& caption) {
  return MessageBoxW(owner, text.c_str(), caption.empty() ? App().title.c_str() : caption.c_str(), flags);
}

}  // namespace ui
