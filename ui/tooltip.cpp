#include "ui/tooltip.h"

#include <commctrl.h>

#include "ui/app_data.h"
#include "ui/control_record.h"

namespace ui {

void SetTooltip(HWND control, const std::wstring& text) {
  ControlRecord* record = RecordOf(control);
  if (!record) return;
  if (record->tooltip) {
    DestroyWindow(record->tooltip);
    record->tooltip = nullptr;
  }
  record->tooltipText.clear();
  if (text.empty()) return;

  std::wstring title, body = text;
  size_t split = text.find(L"\r\n");
  if (split != std::wstring::npos) {
    title = text.substr(0, split);
    body = text.substr(split + 2);
  }
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, control, nullptr,
                             App().instance, nullptr);
  if (!tip) return;
  TTTOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = GetParent(control);
  info.uId = reinterpret_cast<UINT_PTR>(control);
  info.lpszText = const_cast<wchar_t*>(body.c_str());
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 400);
  if (!title.empty()) SendMessageW(tip, TTM_SETTITLEW, TTI_NONE, reinterpret_cast<LPARAM>(title.c_str()));
  record->tooltip = tip;
  record->tooltipText = body;
}

std::wstring TooltipText(HWND control) {
  ControlRecord* record = RecordOf(control);
  return record ? record->tooltipText : std::wstring();
}

}  // namespace ui
