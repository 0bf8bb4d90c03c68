#pragma once
// ui/: the window kit every form is written against, one header per part: forms, controls, drawn
// labels and frames, fonts, tooltips, the icon group, tab pages, status panels, the download
// control and what accessibility tools read. Each file includes the parts it uses.
//
// Forms: top-level or child windows of class "VorlinQuillo安装器_" + form name, with the kit's
// defaults for painting, colours, focus and the deferred load step.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

struct Drawn;
struct Form;

// A form's own message handler; returns true when it handled the message (result then counts).
using FormHandler = bool (*)(Form& form, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

// A WM_COMMAND as the kit routes it: the control id and notification code, and the raw wParam
// for a page whose design compares it whole.
struct Command {
  int id = 0;
  int code = 0;
  WPARAM wParam = 0;
  HWND control = nullptr;
};
// Both return true when they handled the message; a notify handler sets its result.
using CommandHandler = bool (*)(Form& form, const Command& command);
using NotifyHandler = bool (*)(Form& form, const NMHDR& notify, LRESULT& result);
// The form's load work, run by the deferred load step after WM_SIZE and before the repaint.
using FormLoad = void (*)(Form& form);
// A key pressed in a top-level form or any window inside it, before dialog navigation sees it;
// true when the form took it.
using KeyHandler = bool (*)(Form& form, const MSG& key);

// The deferred load step: posted by a form to itself at the end of its creation.
constexpr UINT kMsgDeferredLoad = 0x1000;
constexpr WPARAM kDeferredLoadTag = 0x1000;

struct FormSpec {
  std::wstring name;     // "Form1" ... "Form4"
  std::wstring caption;
  int x = 0, y = 0, width = 0, height = 0;  // 1/96 inch
  DWORD style = 0, exStyle = 0;
  HWND parent = nullptr;  // null for a top-level form
  FormHandler handler = nullptr;  // every message, before the routed ones below
  CommandHandler onCommand = nullptr;
  NotifyHandler onNotify = nullptr;
  FormLoad onLoad = nullptr;
  KeyHandler onKey = nullptr;  // top-level forms only
};

struct Form {
  HWND hwnd = nullptr;
  std::wstring name;
  FormHandler handler = nullptr;
  CommandHandler onCommand = nullptr;
  NotifyHandler onNotify = nullptr;
  FormLoad onLoad = nullptr;
  KeyHandler onKey = nullptr;
  HFONT font = nullptr;
  std::vector<std::unique_ptr<Drawn>> drawn;
  HWND lastFocus = nullptr;
  HWND disabledOwner = nullptr;
  HWND tooltip = nullptr;  // shared by the form's controls; each top-level window costs at start-up
  bool loadPosted = false;  // the deferred load step is posted once per form
  LPARAM loadToken = 0;     // carried by that post; 0 once it has run
};

// Creates the form's window (registering its class once); nullptr when the window cannot be made,
// in which case nothing is left behind. The record is freed when the window is destroyed.
Form* CreateForm(const FormSpec& design);
Form* FormFromWindow(HWND hwnd);
void PostDeferredLoad(Form& form);
// Disables any owner, shows the form and runs the message loop with dialog keyboard navigation
// until the form's window is gone.
void ShowModal(Form& form, int showCommand);
void ShowModeless(Form& form, int showCommand);
// Dispatches one message, offering it to the active window's dialog navigation first; false for
// WM_QUIT, which it posts again for the loop outside. Enter on the focused control is Space to it,
// whatever the control; a key then goes first to its top-level form's key handler.
bool DispatchUiMessage(MSG& msg);
// Gives the form the icon resource as its big (48 × 48) and small (32 × 32) icon, both shared.
void SetFormIcons(Form& form, const wchar_t* resourceName);
// Repaints the whole form (with background erase) at once.
void RepaintNow(HWND hwnd);
// Sends the form WM_SIZE with SIZE_RESTORED and its client size.
void SendSizeToSelf(HWND hwnd);

}  // namespace ui
