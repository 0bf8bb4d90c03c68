// The start-up benchmark's fair floor (bench/startup.sh): the windows the program shows on its first
// page, built the plainest way with the same manifest, icons and DLLs. A main window of the same
// styles and size with a tab control of three tabs, the install page on it (an icon group, two icon
// buttons, a hidden progress bar, a list box, a tooltip window for them, a frame and three labels
// drawn with GDI+ in the same fonts) and a status bar with tooltips and five panels. It is loaded
// when, after its first paint, the date stands in the last panel, as the program's is.
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>
#include <oleacc.h>
#include <shlobj.h>
#include <wininet.h>

#include <cwchar>
#include <initializer_list>

namespace {

constexpr int kTabsId = 102, kStatusId = 103;
constexpr UINT kMsgLoad = WM_APP + 1;

// The program's other DLLs, mapped and initialised at the start as the program's are: one import
// of each that the windows here do not need.
__attribute__((used)) const void* const kSameDlls[] = {
    reinterpret_cast<const void*>(&InternetCloseHandle), reinterpret_cast<const void*>(&CoTaskMemFree),
    reinterpret_cast<const void*>(&LresultFromObject), reinterpret_cast<const void*>(&SysFreeString),
    reinterpret_cast<const void*>(&SHGetFolderPathW)};

struct Floor {
  HINSTANCE instance = nullptr;
  HWND main = nullptr, tabs = nullptr, page = nullptr, status = nullptr;
  HFONT formFont = nullptr, pageFont = nullptr, boldFont = nullptr;
  HICON groupIcon = nullptr;
} first;

HFONT Font(const wchar_t* face, bool bold) {
  HDC screen = GetDC(nullptr);
  const int height = -MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

void SetIcons(HWND window) {
  SendMessageW(window, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(LoadImageW(first.instance, L"AAAAA_APPICON", IMAGE_ICON, 48, 48, LR_SHARED)));
  SendMessageW(window, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(LoadImageW(first.instance, L"AAAAA_APPICON", IMAGE_ICON, 32, 32, LR_SHARED)));
}

HWND Child(const wchar_t* cls, const wchar_t* text, DWORD style, DWORD exStyle, int x, int y, int w, int h, HWND parent,
           int id, HFONT font) {
  HWND window = CreateWindowExW(exStyle, cls, text, style, x, y, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), first.instance, nullptr);
  if (font) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return window;
}

void AddTool(HWND tip, HWND owner, UINT_PTR id, UINT flags, RECT rect, const wchar_t* text) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = flags | TTF_SUBCLASS;
  tool.hwnd = owner;
  tool.uId = id;
  tool.rect = rect;
  tool.lpszText = const_cast<wchar_t*>(text);
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

HWND IconButton(int id, const wchar_t* text, int x, int y, const wchar_t* icon, HWND tip) {
  HWND button = Child(WC_BUTTONW, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_ICON | BS_CENTER | BS_VCENTER,
                      0, x, y, 50, 50, first.page, id, first.boldFont);
  SendMessageW(button, BM_SETIMAGE, IMAGE_ICON,
               reinterpret_cast<LPARAM>(LoadImageW(first.instance, icon, IMAGE_ICON, 40, 40, 0)));
  AddTool(tip, first.page, reinterpret_cast<UINT_PTR>(button), TTF_IDISHWND, {}, text);
  return button;
}

// The page's frame and labels, as the program draws them.
void PaintPage(HDC dc) {
  Gdiplus::Graphics g(dc);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  static Gdiplus::Font* font = new Gdiplus::Font(dc, first.pageFont);
  auto color = [](int index) {
    const COLORREF c = GetSysColor(index);
    return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c));
  };
  const Gdiplus::Color text = color(COLOR_WINDOWTEXT), face = color(COLOR_BTNFACE);
  const wchar_t frameCaption[] = L"选择草图版本";
  Gdiplus::RectF measured;
  g.MeasureString(frameCaption, -1, font, Gdiplus::PointF(0, 0), &measured);
  const float top = 15 + measured.Height / 2;
  Gdiplus::SolidBrush fill(Gdiplus::Color(255, 224, 224, 224)), back(face), ink(text);
  g.FillRectangle(&fill, 11.0f, top, 199.0f, 15 + 184 - top - 1);
  Gdiplus::Pen border(color(COLOR_BTNSHADOW), 1.0f);
  g.DrawRectangle(&border, 11.0f, top, 199.0f, 15 + 184 - top - 1);
  g.FillRectangle(&back, 19.0f, 15.0f, measured.Width, measured.Height);
  g.DrawString(frameCaption, -1, font, Gdiplus::PointF(19, 15), &ink);
  Gdiplus::StringFormat centered;
  centered.SetAlignment(Gdiplus::StringAlignmentCenter);
  centered.SetLineAlignment(Gdiplus::StringAlignmentCenter);
  centered.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
  g.DrawString(L"安装/更新插件", -1, font, Gdiplus::RectF(263, 81, 100, 20), &centered, &ink);
  g.DrawString(L"启动草图大师", -1, font, Gdiplus::RectF(263, 179, 100, 20), &centered, &ink);
}

LRESULT CALLBACK PageProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(window, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      PaintPage(dc);
      EndPaint(window, &ps);
      return 0;
    }
  }
  return DefWindowProcW(window, msg, wp, lp);
}

LRESULT CALLBACK IconGroupProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT rc;
    GetClientRect(window, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    DrawIconEx(dc, 2, 2, first.groupIcon, rc.bottom - 4, rc.bottom - 4, 0, nullptr, DI_NORMAL);
    if (GetFocus() == window) DrawFocusRect(dc, &rc);
    EndPaint(window, &ps);
    return 0;
  }
  if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS) InvalidateRect(window, nullptr, TRUE);
  return DefWindowProcW(window, msg, wp, lp);
}

void Layout() {
  RECT client, bar;
  GetClientRect(first.main, &client);
  SendMessageW(first.status, WM_SIZE, 0, 0);
  GetWindowRect(first.status, &bar);
  // The first panel a fifth of the bar, the last what is left, as the program shares them out.
  const int shared = client.right / 5;
  const int edges[] = {shared, shared + 55, shared + 165, shared + 230, client.right};
  SendMessageW(first.status, SB_SETPARTS, 5, reinterpret_cast<LPARAM>(edges));
  SetWindowPos(first.tabs, nullptr, 0, 0, client.right, client.bottom - (bar.bottom - bar.top), SWP_NOZORDER | SWP_NOACTIVATE);
  RECT area;
  GetClientRect(first.tabs, &area);
  TabCtrl_AdjustRect(first.tabs, FALSE, &area);
  SetWindowPos(first.page, nullptr, area.left, area.top + 1, area.right - area.left, area.bottom - area.top - 1,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// After the first show, as the program's load step: the user and the date, then one repaint.
void Load() {
  SendMessageW(first.status, WM_SETREDRAW, FALSE, 0);
  wchar_t user[256] = {};
  DWORD size = 256;
  GetUserNameW(user, &size);
  SendMessageW(first.status, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(user));
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t date[16];
  swprintf(date, 16, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  SendMessageW(first.status, SB_SETTEXTW, 4, reinterpret_cast<LPARAM>(date));
  SendMessageW(first.status, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(first.main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

LRESULT CALLBACK MainProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      if (first.status) Layout();
      return 0;
    case kMsgLoad:
      Load();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, msg, wp, lp);
}

bool Register(const wchar_t* name, WNDPROC proc, UINT style, HBRUSH background) {
  WNDCLASSEXW wc{sizeof wc};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = first.instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClassExW(&wc) != 0;
}

void BuildPage() {
  first.page = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_TOOLWINDOW, L"VqFloor_Form2", L"插件管理",
                               WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 416, 239, first.tabs, nullptr,
                               first.instance, nullptr);
  SendMessageW(first.page, WM_SETFONT, reinterpret_cast<WPARAM>(first.formFont), FALSE);
  SetIcons(first.page);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, first.page, nullptr,
                             first.instance, nullptr);
  SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 400);
  HWND group = Child(L"IconGroup", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 378, 2, 36, 36, first.page, 106,
                     first.pageFont);
  first.groupIcon = static_cast<HICON>(LoadImageW(first.instance, L"ICON_HELP", IMAGE_ICON, 32, 32, 0));
  AddTool(tip, group, 0, 0, RECT{0, 0, 36, 36}, L"切换识别已安装草图的方式");
  IconButton(108, L"启动对应版本的草图大师", 288, 124, L"ICON_SKETCHUP", tip);
  HWND progress = Child(PROGRESS_CLASSW, L"", WS_CHILD, 0, 11, 210, 269, 20, first.page, 107, nullptr);
  SendMessageW(progress, PBM_SETRANGE32, 1, 100);
  SendMessageW(progress, PBM_SETPOS, 30, 0);
  IconButton(109, L"下载最新版插件并安装", 288, 26, L"AAAAA_APPICON", tip);
  HWND list = Child(WC_LISTBOXW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                    WS_EX_CLIENTEDGE, 15, 36, 193, 160, first.page, 110, first.pageFont);
  SendMessageW(list, LB_SETITEMHEIGHT, 0, 18);
  AddTool(tip, first.page, reinterpret_cast<UINT_PTR>(list), TTF_IDISHWND, {}, L"当前已安装的SU版本列表");
  ShowWindow(first.page, SW_SHOW);
}

void BuildStatusBar() {
  first.status = Child(STATUSCLASSNAMEW, L"",
                       WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CCS_BOTTOM | SBARS_TOOLTIPS, 0, 0, 0,
                       0, 0, first.main, kStatusId, first.pageFont);
  Layout();  // the panels first: a text goes only to a panel that is there
  const struct {
    const wchar_t* text;
    UINT style;
  } panels[] = {{L"\t更新记录", SBT_POPOUT}, {L"\t用户名", 0}, {L"\t", 0}, {L"\t系统时间", 0}, {L"", 0}};
  for (int i = 0; i < 5; ++i) {
    SendMessageW(first.status, SB_SETTEXTW, i | panels[i].style, reinterpret_cast<LPARAM>(panels[i].text));
    SendMessageW(first.status, SB_SETTIPTEXTW, i, reinterpret_cast<LPARAM>(L""));
  }
  SendMessageW(first.status, SB_SETBKCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_BTNFACE)));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  first.instance = instance;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  INITCOMMONCONTROLSEX icc{sizeof icc, 0x7FFF};
  InitCommonControlsEx(&icc);
  if (!Register(L"VqFloor_Form1", MainProc, CS_DBLCLKS, nullptr) || !Register(L"VqFloor_Form2", PageProc, CS_DBLCLKS, nullptr) ||
      !Register(L"IconGroup", IconGroupProc, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, GetSysColorBrush(COLOR_BTNFACE)))
    return 1;
  first.formFont = Font(L"Segoe UI", false);
  first.pageFont = Font(L"Microsoft YaHei", false);
  first.boldFont = Font(L"Microsoft YaHei", true);

  first.main = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE, L"VqFloor_Form1", L"VorlinQuillo安装器",
                               WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0,
                               0, 430, 320, nullptr, nullptr, instance, nullptr);
  if (!first.main) return 1;
  SendMessageW(first.main, WM_SETFONT, reinterpret_cast<WPARAM>(first.formFont), FALSE);
  SetIcons(first.main);
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  SetWindowPos(first.main, nullptr, area.left + (area.right - area.left - 430) / 2,
               area.top + (area.bottom - area.top - 320) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  first.tabs = Child(WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_GROUP | TCS_FIXEDWIDTH,
                     WS_EX_CONTROLPARENT, 0, 0, 400, 260, first.main, kTabsId, first.formFont);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 10);
  TabCtrl_SetImageList(first.tabs, images);
  for (const wchar_t* text : {L"插件管理", L"实用工具", L"窗口管理"}) {
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = const_cast<wchar_t*>(text);
    item.iImage = -1;
    TabCtrl_InsertItem(first.tabs, TabCtrl_GetItemCount(first.tabs), &item);
  }
  BuildPage();
  TabCtrl_SetCurSel(first.tabs, 0);
  TabCtrl_SetItemSize(first.tabs, 80, 22);
  TabCtrl_SetPadding(first.tabs, 4, 4);
  BuildStatusBar();
  PostMessageW(first.main, kMsgLoad, 0, 0);
  ShowWindow(first.main, SW_SHOWNORMAL);
  SetFocus(GetDlgItem(first.page, 106));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(first.main, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
