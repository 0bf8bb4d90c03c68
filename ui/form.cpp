#include "ui/form.h"

#include <commctrl.h>
#include <ntsecapi.h>

#include <exception>

#include "ui/accessible.h"
#include "ui/app_data.h"
#include "ui/dpi.h"
#include "ui/drawn.h"
#include "ui/focus.h"
#include "ui/font.h"
#include "ui/ui_thread.h"

namespace ui {

namespace {
thread_local Form* creating = nullptr;  // the record of a window still being created

// Any process can name any window here, one that never answers among them: the reply may hold
// the form up only briefly.
constexpr UINT kCaptionReplyTimeoutMs = 200;

bool ReplyDrawnCaption(Form& form, int id, HWND replyTo) {
  if (!IsWindow(replyTo)) return false;
  for (const auto& drawn : form.drawn) {
    if (drawn->id != id) continue;
    COPYDATASTRUCT data{};
    data.dwData = static_cast<ULONG_PTR>(id);
    // The size is in bytes and leaves out the terminating NUL: "OK" is sent as 4 bytes.
    data.cbData = static_cast<DWORD>(drawn->caption.size() * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(drawn->caption.c_str());
    DWORD_PTR ignored = 0;
    // SMTO_BLOCK keeps this thread from handling other messages during the wait, while data points
    // into the form's list. The return value says that the id was found, not that the reply
    // arrived.
    SendMessageTimeoutW(replyTo, WM_COPYDATA, reinterpret_cast<WPARAM>(form.hwnd), reinterpret_cast<LPARAM>(&data),
                        SMTO_ABORTIFHUNG | SMTO_BLOCK, kCaptionReplyTimeoutMs, &ignored);
    return true;
  }
  return false;
}

// A token no other process can guess, so that only the form's own post runs its load step.
LPARAM NewLoadToken() {
  // Zero stands for "no load pending", so a zero draw is repeated.
  LPARAM token = 0;
  while (token == 0)
    if (!RtlGenRandom(&token, sizeof token)) token = static_cast<LPARAM>(GetTickCount64() ^ reinterpret_cast<UINT_PTR>(&token));
  return token;
}

// What a form does with the messages its own handler leaves alone.
LRESULT FormDefaults(Form& form, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kMsgDeferredLoad:
      // Once, and only from the form's own post: a forged or repeated one finds no token.
      if (wp != kDeferredLoadTag || form.loadToken == 0 || lp != form.loadToken) return 0;
      form.loadToken = 0;
      SendSizeToSelf(hwnd);
      if (form.onLoad) form.onLoad(form);
      RepaintNow(hwnd);
      return 0;
    case kMsgRunOnUiThread:
      RunQueuedUiCalls(hwnd);
      return 0;
    case WM_GETOBJECT:
      return AnswerFormObject(hwnd, wp, lp);
    case kMsgQueryDrawnCaption:
      return ReplyDrawnCaption(form, static_cast<int>(wp), reinterpret_cast<HWND>(lp)) ? 1 : 0;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      PaintDrawnControls(form, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_TIMER:
      if (wp != kRepaintTimer) break;
      KillTimer(hwnd, kRepaintTimer);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) form.lastFocus = focus;
        break;
      }
      [[fallthrough]];
    case WM_SETFOCUS:
      // Back where it was, unless that control was hidden or disabled meanwhile (a box that
      // closes after its action disabled the button): then on the next one the user can reach.
      if (HWND target = FocusTarget(hwnd, form.lastFocus)) {
        SetFocus(target);
        return 0;
      }
      break;
    case WM_CLOSE:
      if (form.disabledOwner) EnableWindow(form.disabledOwner, TRUE);
      DestroyWindow(hwnd);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The form's handlers in their order: its own handler, then the routed command or notification.
bool RunHandlers(Form& form, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (form.handler && form.handler(form, msg, wp, lp, result)) return true;
  if (msg == WM_COMMAND && form.onCommand) {
    Command command{LOWORD(wp), HIWORD(wp), wp, reinterpret_cast<HWND>(lp)};
    result = 0;
    return form.onCommand(form, command);
  }
  // When onNotify returns false the notification still goes on to the defaults.
  if (msg == WM_NOTIFY && form.onNotify && lp) return form.onNotify(form, *reinterpret_cast<const NMHDR*>(lp), result);
  return false;
}

LRESULT FormProcBody(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    // This is the Form that CreateForm passed as the last argument of CreateWindowExW.
    auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    form->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  Form* form = FormFromWindow(hwnd);
  // Messages such as WM_GETMINMAXINFO can come before WM_NCCREATE, when no record is attached yet.
  if (!form) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    // The record is freed on return, also when the handler throws. The link is cut first, so
    // during this message a handler must use the Form it is given: FormFromWindow already returns
    // null.
    std::unique_ptr<Form> owned(form);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (form->tooltip) DestroyWindow(form->tooltip);
    if (form == creating) creating = nullptr;
    LRESULT result = 0;
    if (form->handler) form->handler(*form, msg, wp, lp, result);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  LRESULT result = 0;
  if (RunHandlers(*form, msg, wp, lp, result)) return result;
  return FormDefaults(*form, hwnd, msg, wp, lp);
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // No exception may cross into the system's frames: a failed handler leaves the message to the defaults.
  try {
    return FormProcBody(hwnd, msg, wp, lp);
  } catch (const std::exception&) {
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

bool RegisterFormClass(const std::wstring& cls) {
  WNDCLASSEXW existing{sizeof(existing)};
  // A class that is already registered counts as success, so several forms can share one name.
  if (GetClassInfoExW(App().instance, cls.c_str(), &existing)) return true;
  WNDCLASSEXW wc{sizeof(wc)};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = FormProc;
  wc.hInstance = App().instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = cls.c_str();
  return RegisterClassExW(&wc) != 0;
}
// The kit's form at the top of a window, or null.
Form* TopForm(HWND hwnd) {
  HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
  // The window procedure is compared first because other windows may keep something else in their
  // user data.
  if (!root || reinterpret_cast<WNDPROC>(GetWindowLongPtrW(root, GWLP_WNDPROC)) != FormProc) return nullptr;
  return FormFromWindow(root);
}

bool TakenByForm(const MSG& msg) {
  Form* form = TopForm(msg.hwnd);
  // A form disabled by a modal one gets no keys here.
  return form && form->onKey && IsWindowEnabled(form->hwnd) && form->onKey(*form, msg);
}

// Enter on the focused control of a kit form is Space to it, whatever its class: a push button, an
// icon button or the icon group presses, and a control with nothing to press does nothing. Dialog
// navigation would otherwise send Enter to the top-level window as IDOK, which no page hears, before
// a control that asks only for characters saw it. Its key down and its key up both become Space's,
// so a button presses once per press, on the key's release, as with Space.
void EnterAsSpace(MSG& msg) {
  if ((msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) || msg.wParam != VK_RETURN) return;
  if (GetFocus() != msg.hwnd || !TopForm(msg.hwnd)) return;
  constexpr LPARAM kScanAndExtended = 0x1FF << 16;
  msg.wParam = VK_SPACE;
  msg.lParam = (msg.lParam & ~kScanAndExtended) | static_cast<LPARAM>(MapVirtualKeyW(VK_SPACE, MAPVK_VK_TO_VSC)) << 16;
}
// A key meant for a window out of the user's reach (a control of a hidden page) acts on nothing:
// it is dropped and the focus goes to a control the user sees. Dialog navigation must never get
// it: looking for a mnemonic, it walks the shown and enabled windows from the focused one until it
// comes back there, and from inside a hidden page it never does, so the thread would stop answering.
bool KeyOutOfReach(const MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || !msg.hwnd || InReach(msg.hwnd)) return false;
  if (!TopForm(msg.hwnd)) return false;
  if (GetFocus() == msg.hwnd)
    if (HWND to = NextTabStop(GetAncestor(msg.hwnd, GA_ROOT), msg.hwnd)) SetFocus(to);
  return true;
}
}  // namespace

// Makes no check of its own, so the window must be one of the kit's forms; TopForm tests that
// first.
Form* FormFromWindow(HWND hwnd) { return reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

Form* CreateForm(const FormSpec& design) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), 0x7FFF};
  InitCommonControlsEx(&icc);
  std::wstring cls = App().title + L"_" + design.name;
  if (!RegisterFormClass(cls)) return nullptr;
  auto* form = new Form;
  form->name = design.name;
  form->handler = design.handler;
  form->onCommand = design.onCommand;
  form->onNotify = design.onNotify;
  form->onLoad = design.onLoad;
  form->onKey = design.onKey;
  form->font = DefaultFormFont();
  creating = form;
  HWND hwnd = CreateWindowExW(design.exStyle, cls.c_str(), design.caption.c_str(), design.style, ScaleX(design.x),
                              ScaleY(design.y), ScaleX(design.width), ScaleY(design.height), design.parent, nullptr,
                              App().instance, form);
  // A window destroyed during its creation, as when a handler refuses WM_CREATE, has freed the
  // record at WM_NCDESTROY and cleared creating. If creation failed before WM_NCCREATE, the record
  // is still ours to delete.
  bool freedByDestroy = creating == nullptr;
  creating = nullptr;
  if (!hwnd) {
    if (!freedByDestroy) delete form;
    return nullptr;
  }
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(form->font), FALSE);
  return form;
}

void PostDeferredLoad(Form& form) {
  if (form.loadPosted) return;
  // Stays set after the load, so later calls post nothing.
  form.loadPosted = true;
  form.loadToken = NewLoadToken();
  PostMessageW(form.hwnd, kMsgDeferredLoad, kDeferredLoadTag, form.loadToken);
}

void ShowModeless(Form& form, int showCommand) { ShowWindow(form.hwnd, showCommand); }

void ShowModal(Form& form, int showCommand) {
  // Copied because the form is freed during the loop; from then on only the handle may be tested.
  HWND hwnd = form.hwnd;
  HWND owner = GetWindow(hwnd, GW_OWNER);
  // An owner that is already disabled is left out, so closing this form does not enable it too
  // early. A handler that takes WM_CLOSE itself must enable disabledOwner.
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    form.disabledOwner = owner;
  }
  ShowWindow(hwnd, showCommand);
  MSG msg;
  while (IsWindow(hwnd)) {
    if (GetMessageW(&msg, nullptr, 0, 0) < 0) break;
    if (!DispatchUiMessage(msg)) break;
  }
}

bool DispatchUiMessage(MSG& msg) {
  if (msg.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  if (KeyOutOfReach(msg)) return true;
  EnterAsSpace(msg);
  if (msg.message == WM_KEYDOWN && TakenByForm(msg)) return true;
  HWND active = GetActiveWindow();
  if (active && IsDialogMessageW(active, &msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void SetFormIcons(Form& form, const wchar_t* resourceName) {
  HINSTANCE instance = App().instance;
  // LR_SHARED leaves the icons to the system, so they must not be destroyed.
  SendMessageW(form.hwnd, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(LoadImageW(instance, resourceName, IMAGE_ICON, 48, 48, LR_SHARED)));
  SendMessageW(form.hwnd, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(LoadImageW(instance, resourceName, IMAGE_ICON, 32, 32, LR_SHARED)));
}

void RepaintNow(HWND hwnd) {
  // RDW_UPDATENOW paints before the call returns instead of waiting for the message loop.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void SendSizeToSelf(HWND hwnd) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  // Sent rather than posted, so the layout is finished on return. The width goes in the low word,
  // the height in the high word.
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right - rc.left, rc.bottom - rc.top));
}

}  // namespace ui
