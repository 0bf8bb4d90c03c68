// A small window program on which the driver's own tests check that what the driver reads and
// clicks arrives as it would from a person. Every notification it gets is mirrored into a label
// (a static control), so a test sees from outside what the program received.
//   /exit N   exit code after the window closes (default 0)
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "ui/drawn.h"

namespace {

// The driver's tests use these numbers directly, so both sides must change together. kDrawnLabel
// is not a window: it exists only as an id that OnQueryDrawnCaption answers to.
enum : int {
  kList = 201, kListMirror = 202,
  kTab = 301, kTabMirror = 302,
  kStatus = 401, kStatusMirror = 402,
  kTipButton = 501, kButtonMirror = 502, kBoxButton = 503, kBoxMirror = 504,
  kDrawnLabel = 7,
};
constexpr COLORREF kMarker = RGB(0x12, 0x80, 0xE0);  // a patch the screenshot test looks for

// Must be set before the main window is created, because CreateControls runs during that call and
// scales by it.
int g_dpi = 96;
int g_exitCode = 0;
// Counts go into the mirror labels, so that a repeated notification changes the text even when the
// index stays the same.
int g_selChanges = 0, g_tabChanges = 0, g_clicks = 0;

// Turns layout units into pixels: 100 units at 144 DPI give 100 * 144 / 96 = 150.
int Scale(int units) { return MulDiv(units, g_dpi, 96); }

void Mirror(HWND window, int id, const std::wstring& text) { SetDlgItemTextW(window, id, text.c_str()); }

HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x, int y, int w, int h) {
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, Scale(x), Scale(y), Scale(w), Scale(h), parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

void CreateControls(HWND window) {
  // The list is too low to show its seven items at once, which lets a test check scrolling.
  // Without LBS_NOTIFY it would send no LBN_SELCHANGE.
  HWND list = Child(window, L"LISTBOX", L"", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, kList, 10, 30, 120, 60);
  const wchar_t* items[] = {L"甲一", L"乙二", L"丙三", L"丁四", L"戊五", L"己六", L"庚七"};
  for (int i = 0; i < 7; ++i) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i]));
    // The list is not sorted, so each added item lands at index i and gets its own data.
    SendMessageW(list, LB_SETITEMDATA, i, 1000 + i);
  }
  Child(window, L"STATIC", L"sel=none", 0, kListMirror, 140, 30, 120, 20);

  HWND tab = Child(window, WC_TABCONTROLW, L"", WS_CLIPSIBLINGS, kTab, 10, 100, 250, 60);
  const wchar_t* tabs[] = {L"第一页", L"第二页", L"第三页"};
  for (int i = 0; i < 3; ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(tabs[i]);
    SendMessageW(tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  Child(window, L"STATIC", L"tab=none", 0, kTabMirror, 270, 100, 120, 20);

  HWND button = Child(window, L"BUTTON", L"按钮", BS_PUSHBUTTON, kTipButton, 10, 170, 80, 24);
  Child(window, L"STATIC", L"clicks=0", 0, kButtonMirror, 100, 170, 100, 20);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, button, nullptr, GetModuleHandleW(nullptr),
                             nullptr);
  TTTOOLINFOW info{};
  info.cbSize = sizeof(info);
  // TTF_IDISHWND says that uId is a window handle, and TTF_SUBCLASS lets the tooltip catch the
  // button's mouse messages itself, so the message loop need not relay them.
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = window;
  info.uId = reinterpret_cast<UINT_PTR>(button);
  info.lpszText = const_cast<wchar_t*>(L"按钮的提示");
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));

  Child(window, L"BUTTON", L"消息", BS_PUSHBUTTON, kBoxButton, 10, 200, 80, 24);
  Child(window, L"STATIC", L"answer=none", 0, kBoxMirror, 100, 200, 120, 20);

  // The size is zero because a status bar works out its own place at the bottom of its parent.
  HWND status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_BOTTOM, 0, 0, 0, 0, window,
                                reinterpret_cast<HMENU>(kStatus), GetModuleHandleW(nullptr), nullptr);
  // -1 is a mark for "to the end of the bar" and not a length, so it is not scaled.
  int edges[] = {Scale(100), Scale(220), -1};
  SendMessageW(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
  // The low byte is the panel index and the higher bits are its drawing style; the leading tab
  // centres the text.
  SendMessageW(status, SB_SETTEXTW, 0 | SBT_POPOUT, reinterpret_cast<LPARAM>(L"\t链接"));
  SendMessageW(status, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"普通"));
  SendMessageW(status, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(L"末尾"));
  Child(window, L"STATIC", L"panel=none", 0, kStatusMirror, 270, 130, 120, 20);
}

void OnNotify(HWND window, const NMHDR& header, LPARAM lp) {
  if (header.idFrom == kTab && header.code == TCN_SELCHANGE) {
    int index = static_cast<int>(SendMessageW(header.hwndFrom, TCM_GETCURSEL, 0, 0));
    Mirror(window, kTabMirror, L"tab=" + std::to_wstring(index) + L":" + std::to_wstring(++g_tabChanges));
  }
  if (header.idFrom == kStatus && (header.code == NM_CLICK || header.code == NM_RCLICK)) {
    // For clicks on a status bar lp points to an NMMOUSE, which begins with the NMHDR already
    // read; dwItemSpec is the index of the clicked panel.
    const auto* mouse = reinterpret_cast<const NMMOUSE*>(lp);
    Mirror(window, kStatusMirror,
           std::wstring(header.code == NM_CLICK ? L"panel=" : L"rpanel=") + std::to_wstring(mouse->dwItemSpec));
  }
}

void OnCommand(HWND window, int id, int code) {
  if (id == kList && code == LBN_SELCHANGE) {
    int index = static_cast<int>(SendDlgItemMessageW(window, kList, LB_GETCURSEL, 0, 0));
    Mirror(window, kListMirror, L"sel=" + std::to_wstring(index) + L":" + std::to_wstring(++g_selChanges));
  }
  if (id == kTipButton && code == BN_CLICKED) Mirror(window, kButtonMirror, L"clicks=" + std::to_wstring(++g_clicks));
  if (id == kBoxButton && code == BN_CLICKED) {
    // The call returns only after the box is answered, so the mirror keeps its old text until
    // then. Meanwhile the box's own loop goes on dispatching messages to this window.
    int answer = MessageBoxW(window, L"要继续吗？", L"夹具消息", MB_OKCANCEL);
    Mirror(window, kBoxMirror, L"answer=" + std::to_wstring(answer));
  }
}

// Answers as the window kit's forms do: the caption goes back to the asker by WM_COPYDATA.
LRESULT OnQueryDrawnCaption(WPARAM id, LPARAM asker) {
  if (id != kDrawnLabel) return 0;
  static const wchar_t caption[] = L"夹具画的字";
  // The size leaves out the terminating null: five characters make 10 bytes.
  COPYDATASTRUCT data{kDrawnLabel, sizeof(caption) - sizeof(wchar_t), const_cast<wchar_t*>(caption)};
  // WM_COPYDATA must be sent and not posted, as the data is valid only during the call. The asker
  // receives it while it is itself waiting for this handler, and only then gets the 1 that tells
  // it a caption was sent.
  SendMessageW(reinterpret_cast<HWND>(asker), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  return 1;
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      CreateControls(window);
      return 0;
    case WM_SIZE:
      // The status bar moves and resizes itself when it gets WM_SIZE; the values passed do not
      // matter.
      SendDlgItemMessageW(window, kStatus, WM_SIZE, 0, 0);
      return 0;
    case WM_COMMAND:
      OnCommand(window, LOWORD(wp), HIWORD(wp));
      return 0;
    case WM_NOTIFY:
      OnNotify(window, *reinterpret_cast<const NMHDR*>(lp), lp);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      // The screenshot test reads the middle of this patch, so its place and colour belong to that
      // test too.
      RECT patch{Scale(300), Scale(10), Scale(340), Scale(30)};
      HBRUSH brush = CreateSolidBrush(kMarker);
      FillRect(dc, &patch, brush);
      DeleteObject(brush);
      EndPaint(window, &paint);
      return 0;
    }
    case ui::kMsgQueryDrawnCaption:
      return OnQueryDrawnCaption(wp, lp);
    case WM_DESTROY:
      // The code comes back as wParam of WM_QUIT and becomes the exit code of the process.
      PostQuitMessage(g_exitCode);
      return 0;
  }
  return DefWindowProcW(window, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  // The bound ensures that a value follows the switch; a lone "/exit" at the end is ignored and
  // the code stays 0.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::wcscmp(argv[i], L"/exit") == 0) g_exitCode = _wtoi(argv[i + 1]);
  LocalFree(argv);

  // Must come before the DPI is read, or the system could report 96 and stretch the window
  // instead.
  SetProcessDPIAware();
  HDC screen = GetDC(nullptr);
  g_dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
  // Registers the tab, status bar and tooltip classes, which CreateControls needs as soon as the
  // main window is created.
  InitCommonControlsEx(&icc);

  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = L"VqDriverFixture";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"驱动夹具", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                Scale(40), Scale(50), Scale(420), Scale(320), nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  MSG msg;
  // GetMessageW returns 0 for WM_QUIT and -1 on an error; both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
