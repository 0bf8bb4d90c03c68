#include "ui/control.h"

#include <commctrl.h>

#include <exception>
#include <memory>

#include "ui/app_data.h"
#include "ui/control_record.h"
#include "ui/dpi.h"
#include "ui/focus.h"
#include "ui/font.h"
#include "ui/form.h"
#include "ui/icon_group.h"
#include "ui/progress_bar.h"

namespace ui {

namespace {
constexpr UINT_PTR kSubclassId = 0x5651;  // "VQ"
constexpr wchar_t kRecordProperty[] = L"VorlinQuillo.Control";

LRESULT CALLBACK KitSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  auto* record = reinterpret_cast<ControlRecord*>(ref);
  LRESULT result = 0;
  // No exception may cross into the system's frames.
  try {
    // A procedure that throws counts as one that did not handle the message. It must not return
    // true for WM_NCDESTROY, or the cleanup below is skipped.
    if (record->proc && record->proc(hwnd, msg, wp, lp, result)) return result;
  } catch (const std::exception&) {
  }
  switch (msg) {
    case WM_SETFOCUS:
      if (record->form) record->form->lastFocus = hwnd;
      break;
    case WM_NCDESTROY: {
      RemoveWindowSubclass(hwnd, KitSubclass, kSubclassId);
      RemovePropW(hwnd, kRecordProperty);
      if (record->tooltip) {
        DestroyWindow(record->tooltip);
      } else if (record->form && record->form->tooltip) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        // The tooltip finds a tool by hwnd and uId together, so both must match what it was added
        // with.
        tool.hwnd = GetParent(hwnd);
        tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
        SendMessageW(record->form->tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
      }
      // Freed only after DefSubclassProc returns, so the icon is still there while the class
      // finishes.
      std::unique_ptr<ControlRecord> owned(record);
      return DefSubclassProc(hwnd, msg, wp, lp);
    }
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

std::wstring ClassForKeyword(const std::wstring& keyword) {
  if (keyword == L"BUTTON") return WC_BUTTONW;
  if (keyword == L"LISTBOX") return WC_LISTBOXW;
  if (keyword == L"PROGRESSBAR") return PROGRESS_CLASSW;
  if (keyword == L"TABCONTROL") return WC_TABCONTROLW;
  if (keyword == L"STATUSBAR") return STATUSCLASSNAMEW;
  // Anything else is taken as a class name; the match is case-sensitive.
  return keyword;
}
}  // namespace

ControlRecord* RecordOf(HWND control) {
  return control ? static_cast<ControlRecord*>(GetPropW(control, kRecordProperty)) : nullptr;
}

HWND AddControl(Form& form, const ControlSpec& design, HWND parent) {
  std::wstring cls = ClassForKeyword(design.keyword);
  HWND hwnd = CreateWindowExW(design.exStyle, cls.c_str(), design.caption.c_str(), design.style, ScaleX(design.x),
                              ScaleY(design.y), ScaleX(design.width), ScaleY(design.height), parent ? parent : form.hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(design.id)), App().instance, nullptr);
  if (!hwnd) return nullptr;
  auto record = std::make_unique<ControlRecord>();
  record->hwnd = hwnd;
  record->form = &form;
  record->id = design.id;
  record->proc = design.proc;
  SetPropW(hwnd, kRecordProperty, record.get());
  // Only now does the control's procedure start to see messages, so those sent during creation
  // pass it by.
  if (!SetWindowSubclass(hwnd, KitSubclass, kSubclassId, reinterpret_cast<DWORD_PTR>(record.get()))) {
    RemovePropW(hwnd, kRecordProperty);
    DestroyWindow(hwnd);
    return nullptr;
  }
  record.release();  // freed on WM_NCDESTROY
  if (design.keyword == L"PROGRESSBAR") {
    ProgressBar bar(hwnd);
    bar.SetRange(0, 100);
    bar.SetPos(0);
  } else {
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(form.font), FALSE);
  }
  if (cls == kIconGroupClass) AttachIconGroup(hwnd);
  return hwnd;
}

void EnableControl(HWND control, bool enabled) {
  // A disabled control loses the focus to nothing; it goes on to the next control instead, where
  // the user's next key does something.
  const bool hadFocus = !enabled && control && GetFocus() == control;
  EnableWindow(control, enabled ? TRUE : FALSE);
  if (hadFocus)
    if (HWND next = NextTabStop(GetAncestor(control, GA_ROOT), control)) SetFocus(next);
  RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void SetControlFont(HWND control, const std::wstring& description) {
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(description)), TRUE);
}

void SetButtonIcon(HWND button, const wchar_t* resourceName) {
  ControlRecord* record = RecordOf(button);
  if (!record) return;
  RECT rc{};
  GetClientRect(button, &rc);
  // The shorter side less a margin, but at least 16 pixels: where ScaleX(10) is 10, a client area
  // of 40 by 32 gives an icon of 22.
  int side = (rc.right < rc.bottom ? rc.right : rc.bottom) - ScaleX(10);
  if (side < 16) side = 16;
  record->icon.reset(static_cast<HICON>(LoadImageW(App().instance, resourceName, IMAGE_ICON, side, side, 0)));
  // The button only borrows the icon; the record owns it and must keep it as long as the button
  // shows it.
  SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(record->icon.get()));
}

}  // namespace ui
