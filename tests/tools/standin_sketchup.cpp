// Stand-in SketchUp.exe for tests: opens the windows its command line asks for and runs until all
// of them are closed (or the process is killed). Each window has a thread of its own, so one
// window that stops answering leaves the others answering.
//
//   standin [--ready PATH] --window [window options] [--window [window options]] ...
//
// Built as the demo's SketchUp (VQ_DEMO_SKETCHUP), it opens one window named like a SketchUp model
// when started without arguments, as the real one does, so that launching it shows something and
// the window page has a window to act on. The tests' copies start plainly and end at once.
//
// Process options:
//   --ready PATH       once every window exists, writes PATH (via a temporary file and a rename,
//                      so a reader never sees half of it): the process id on the first line, then
//                      each window's handle in decimal, one a line, in command-line order.
// Window options (apply to the window started by the last --window):
//   --title TEXT       the caption (default "SketchUp")
//   --untitled         no caption at all
//   --long-title N     a caption of N characters, 'A' to 'Z' over and over
//   --rect X Y W H     screen position and size in pixels (default 100 100 400 300)
//   --hidden           created without WS_VISIBLE
//   --show-after MS    shows the (hidden) window MS ms after creation
//   --ignore-close     WM_CLOSE does nothing
//   --ask-close        WM_CLOSE asks with an OK/Cancel message box ("Close?"); OK closes
//   --hang-on-close    WM_CLOSE puts the thread to sleep for good
//   --hang-after MS    the thread stops taking messages MS ms after creation
//   --record PATH      appends "x y" (screen position) to PATH on every WM_WINDOWPOSCHANGED that
//                      moved the window, flushed at once
// Environment:
//   VQ_STANDIN_STARTS  a file to which every start appends a line: its process id, its parent's
//                      and its program file's path (UTF-8). A start without windows ends at once,
//                      too soon to be seen from outside on a busy machine; the file keeps it.
// Messages a test may post to a window:
//   kMsgHang (WM_APP + 1)   the thread stops taking messages for good
//   kMsgShow (WM_APP + 2)   the window shows itself (without activation)
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/handles.h"

namespace {

constexpr UINT kMsgHang = WM_APP + 1;
constexpr UINT kMsgShow = WM_APP + 2;
constexpr UINT_PTR kTimerHang = 1;
constexpr UINT_PTR kTimerShow = 2;
constexpr wchar_t kClassName[] = L"VqStandInSketchUp";

enum class CloseBehaviour { Close, Ignore, Ask, Hang };

struct WindowOptions {
  std::wstring title = L"SketchUp";
  bool untitled = false;
  int x = 100, y = 100, width = 400, height = 300;
  bool hidden = false;
  int showAfterMs = -1;
  int hangAfterMs = -1;
  CloseBehaviour close = CloseBehaviour::Close;
  std::wstring recordPath;
  // Filled by the window's thread.
  HWND hwnd = nullptr;
  HANDLE created = nullptr;
};

[[noreturn]] void HangForGood() {
  for (;;) Sleep(INFINITE);
}

void RecordPosition(const WindowOptions& options, int x, int y) {
  if (options.recordPath.empty()) return;
  if (FILE* f = _wfopen(options.recordPath.c_str(), L"a")) {
    std::fprintf(f, "%d %d\n", x, y);
    std::fflush(f);
    std::fclose(f);
  }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* options = reinterpret_cast<WindowOptions*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
      break;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if (options && !(pos->flags & SWP_NOMOVE)) RecordPosition(*options, pos->x, pos->y);
      break;
    }
    case WM_TIMER:
      KillTimer(hwnd, wp);
      if (wp == kTimerHang) HangForGood();
      if (wp == kTimerShow) ShowWindow(hwnd, SW_SHOWNA);
      return 0;
    case kMsgHang:
      HangForGood();
    case kMsgShow:
      ShowWindow(hwnd, SW_SHOWNA);
      return 0;
    case WM_CLOSE:
      if (!options) break;
      switch (options->close) {
        case CloseBehaviour::Close:
          break;
        case CloseBehaviour::Ignore:
          return 0;
        case CloseBehaviour::Ask:
          if (MessageBoxW(hwnd, L"Close?", L"SketchUp", MB_OKCANCEL) == IDOK) DestroyWindow(hwnd);
          return 0;
        case CloseBehaviour::Hang:
          HangForGood();
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

DWORD WINAPI WindowThread(void* param) {
  auto& options = *static_cast<WindowOptions*>(param);
  DWORD style = WS_OVERLAPPEDWINDOW | (options.hidden ? 0 : WS_VISIBLE);
  options.hwnd = CreateWindowExW(0, kClassName, options.untitled ? nullptr : options.title.c_str(), style,
                                 options.x, options.y, options.width, options.height, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), &options);
  SetEvent(options.created);
  if (!options.hwnd) return 1;
  if (options.hangAfterMs >= 0) SetTimer(options.hwnd, kTimerHang, options.hangAfterMs, nullptr);
  if (options.showAfterMs >= 0) SetTimer(options.hwnd, kTimerShow, options.showAfterMs, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

bool WriteReadyFile(const std::wstring& path, const std::vector<WindowOptions>& windows) {
  std::wstring temporary = path + L".partial";
  FILE* f = _wfopen(temporary.c_str(), L"w");
  if (!f) return false;
  std::fprintf(f, "%lu\n", GetCurrentProcessId());
  for (const auto& w : windows) std::fprintf(f, "%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(w.hwnd)));
  std::fclose(f);
  return MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

int ToInt(const wchar_t* text) { return static_cast<int>(std::wcstol(text, nullptr, 10)); }

// Parses the command line; false (with a reason) on anything it does not know.
bool ParseArguments(int argc, wchar_t** argv, std::wstring& readyPath, std::vector<WindowOptions>& windows,
                    std::wstring& error) {
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    auto needs = [&](int count) {
      if (i + count < argc) return true;
      error = arg + L" needs " + std::to_wstring(count) + L" value(s)";
      return false;
    };
    if (arg == L"--ready") {
      if (!needs(1)) return false;
      readyPath = argv[++i];
      continue;
    }
    if (arg == L"--window") {
      windows.emplace_back();
      continue;
    }
    if (windows.empty()) {
      error = arg + L" comes before any --window";
      return false;
    }
    WindowOptions& w = windows.back();
    if (arg == L"--title") {
      if (!needs(1)) return false;
      w.title = argv[++i];
    } else if (arg == L"--untitled") {
      w.untitled = true;
    } else if (arg == L"--long-title") {
      if (!needs(1)) return false;
      int n = ToInt(argv[++i]);
      w.title.clear();
      for (int k = 0; k < n; ++k) w.title += static_cast<wchar_t>(L'A' + k % 26);
    } else if (arg == L"--rect") {
      if (!needs(4)) return false;
      w.x = ToInt(argv[++i]);
      w.y = ToInt(argv[++i]);
      w.width = ToInt(argv[++i]);
      w.height = ToInt(argv[++i]);
    } else if (arg == L"--hidden") {
      w.hidden = true;
    } else if (arg == L"--show-after") {
      if (!needs(1)) return false;
      w.showAfterMs = ToInt(argv[++i]);
    } else if (arg == L"--hang-after") {
      if (!needs(1)) return false;
      w.hangAfterMs = ToInt(argv[++i]);
    } else if (arg == L"--ignore-close") {
      w.close = CloseBehaviour::Ignore;
    } else if (arg == L"--ask-close") {
      w.close = CloseBehaviour::Ask;
    } else if (arg == L"--hang-on-close") {
      w.close = CloseBehaviour::Hang;
    } else if (arg == L"--record") {
      if (!needs(1)) return false;
      w.recordPath = argv[++i];
    } else {
      error = L"unknown option " + arg;
      return false;
    }
  }
  return true;
}

DWORD ParentProcessId() {
  base::UniqueSnapshot snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    if (entry.th32ProcessID == GetCurrentProcessId()) return entry.th32ParentProcessID;
  return 0;
}

void RecordStart() {
  wchar_t file[MAX_PATH * 2] = {};
  if (!GetEnvironmentVariableW(L"VQ_STANDIN_STARTS", file, MAX_PATH * 2)) return;
  wchar_t image[MAX_PATH * 2] = {};
  GetModuleFileNameW(nullptr, image, MAX_PATH * 2);
  char utf8[MAX_PATH * 8] = {};
  WideCharToMultiByte(CP_UTF8, 0, image, -1, utf8, sizeof utf8, nullptr, nullptr);
  if (FILE* f = _wfopen(file, L"a")) {
    std::fprintf(f, "%lu %lu %s\n", GetCurrentProcessId(), ParentProcessId(), utf8);
    std::fclose(f);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  RecordStart();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring readyPath, error;
  // The options live here for the whole run: each window's procedure points into this vector.
  std::vector<WindowOptions> windows;
  if (!argv || !ParseArguments(argc, argv, readyPath, windows, error)) {
    std::fwprintf(stderr, L"standin: %ls\n", error.c_str());
    return 2;
  }
  LocalFree(argv);
#ifdef VQ_DEMO_SKETCHUP
  if (argc == 1) {
    windows.emplace_back();
    windows.back().title = L"无标题 - SketchUp Pro 2021";
    windows.back().x = 160, windows.back().y = 120, windows.back().width = 640, windows.back().height = 420;
  }
#endif

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClassName;
  if (!RegisterClassExW(&wc)) return 3;

  std::vector<base::UniqueHandle> threads;
  for (auto& w : windows) {
    base::UniqueHandle created(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    w.created = created.get();
    threads.emplace_back(CreateThread(nullptr, 0, WindowThread, &w, 0, nullptr));
    WaitForSingleObject(created.get(), INFINITE);
    if (!w.hwnd) return 4;
  }
  if (!readyPath.empty() && !WriteReadyFile(readyPath, windows)) return 5;
  for (const auto& t : threads) WaitForSingleObject(t.get(), INFINITE);
  return 0;
}
