/*
 * Gives controls tooltips, normally through one tooltip window shared by the whole form, and
 * through a separate window when the text has a title. SetTooltip first removes the control's
 * earlier tip, then adds the new one and records its body for TooltipText.
 */
#include "ui/tooltip.h"

#include <commctrl.h>

#include "ui/app_data.h"
#include "ui/control_record.h"
#include "ui/form.h"

namespace ui {

namespace {
HWND NewTooltipWindow(HWND owner) {
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                             App().instance, nullptr);
  // Setting a maximum width also lets the tip break into several lines.
  if (tip) SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 400);
  return tip;
}

// The parent and control handles together identify the tool, so removal must build them just as
// adding did.
TTTOOLINFOW ToolFor(HWND control) {
  TTTOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = GetParent(control);
  info.uId = reinterpret_cast<UINT_PTR>(control);
  return info;
}
}  // namespace

// Created on first use; if creation fails the field stays null and the next call tries again.
HWND FormTooltip(Form& form) {
  if (!form.tooltip) form.tooltip = NewTooltipWindow(form.hwnd);
  return form.tooltip;
}

void SetTooltip(HWND control, const std::wstring& text) {
  ControlRecord* record = RecordOf(control);
  if (!record) return;
  TTTOOLINFOW tool = ToolFor(control);
  if (record->tooltip) {  // a tooltip of its own, made for a title
    DestroyWindow(record->tooltip);
    record->tooltip = nullptr;
  } else if (record->form && record->form->tooltip) {
    SendMessageW(record->form->tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  record->tooltipText.clear();
  // Empty text therefore just removes the tip.
  if (text.empty()) return;

  std::wstring title, body = text;
  // The first line break separates title from body: "Save\r\nWrites the file" gives title "Save"
  // and body "Writes the file". Without a break, all the text is body.
  size_t split = text.find(L"\r\n");
  if (split != std::wstring::npos) {
    title = text.substr(0, split);
    body = text.substr(split + 2);
  }
  // A title belongs to a whole tooltip window, so a titled tip gets a window of its own.
  HWND tip = nullptr;
  if (!title.empty() || !record->form) {
    tip = record->tooltip = NewTooltipWindow(control);
    if (tip && !title.empty()) SendMessageW(tip, TTM_SETTITLEW, TTI_NONE, reinterpret_cast<LPARAM>(title.c_str()));
  } else {
    tip = FormTooltip(*record->form);
  }
  if (!tip) return;
  tool.lpszText = const_cast<wchar_t*>(body.c_str());
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  record->tooltipText = body;
}

std::wstring TooltipText(HWND control) {
  ControlRecord* record = RecordOf(control);
  return record ? record->tooltipText : std::wstring();
}

}  // namespace ui
