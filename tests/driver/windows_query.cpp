/*
 * Finds windows of other processes and reads their text, state and position. Everything that waits
 * goes through WaitUntil, which keeps the driver's message queue moving between polls. Messages to
 * the program go through Send with a time limit. The searches return handles as of the moment of
 * the call, and a window may be gone by the time its handle is used.
 */
#include "driver/windows_query.h"

#include <vector>

namespace driver {

// The condition is tested before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last wait. A slow condition can overrun the limit, since it is not
// interrupted.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, DWORD pollMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() >= end) return false;
    // Replies the program sends to the driver's windows arrive as messages of this thread.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, pollMs, QS_ALLINPUT);
    MSG msg;
    // The queue is emptied fully, because the next wait wakes only for input that is new since the
    // queue was last looked at.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

// A result of 0 can be a real answer or a failure. A caller that must tell them apart calls
// SendMessageTimeoutW itself, as TabSelection does.
LRESULT Send(HWND window, UINT message, WPARAM wp, LPARAM lp, DWORD timeoutMs) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wp, lp, SMTO_ABORTIFHUNG, timeoutMs, &result)) return 0;
  return static_cast<LRESULT>(result);
}

namespace {

struct TopWindowSearch {
  DWORD processId;
  const std::wstring* className;
  std::vector<HWND> found;
};

// Returns TRUE for rejected windows too, since FALSE would end the enumeration. A process id of 0
// and an empty class name each switch their filter off.
BOOL CALLBACK CollectTopWindow(HWND window, LPARAM lp) {
  auto* search = reinterpret_cast<TopWindowSearch*>(lp);
  if (search->processId && ProcessOf(window) != search->processId) return TRUE;
  if (!search->className->empty() && ClassName(window) != *search->className) return TRUE;
  search->found.push_back(window);
  return TRUE;
}

struct ChildSearch {
  const std::wstring* className;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectChild(HWND window, LPARAM lp) {
  auto* search = reinterpret_cast<ChildSearch*>(lp);
  if (ClassName(window) == *search->className) search->found.push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> TopWindows(DWORD processId, const std::wstring& className) {
  // The search only borrows className; that holds because EnumWindows finishes before this
  // function returns.
  TopWindowSearch search{processId, &className, {}};
  EnumWindows(CollectTopWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindTopWindow(const std::wstring& className, const std::wstring& caption, DWORD processId) {
  // The caption must match exactly. Reading it sends messages to each candidate, so a window that
  // does not answer can slow the search by seconds.
  for (HWND window : TopWindows(processId, className))
    if (WindowText(window) == caption) return window;
  return nullptr;
}

HWND WaitForTopWindow(const std::wstring& className, const std::wstring& caption, DWORD processId,
                      DWORD timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindTopWindow(className, caption, processId)) != nullptr; }, timeoutMs);
  return found;
}

HWND ChildById(HWND parent, int id) { return GetDlgItem(parent, id); }

std::vector<HWND> ChildrenByClass(HWND parent, const std::wstring& className) {
  std::vector<HWND> found;
  // Walks siblings only, whereas EnumChildWindows in DescendantsByClass also goes into children of
  // children.
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (ClassName(child) == className) found.push_back(child);
  return found;
}

std::vector<HWND> DescendantsByClass(HWND parent, const std::wstring& className) {
  ChildSearch search{&className, {}};
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring WindowText(HWND window) {
  LRESULT length = Send(window, WM_GETTEXTLENGTH);
  if (length <= 0) return {};
  // WM_GETTEXT counts the terminator in the buffer size but not in its result: five characters
  // need 6 and return 5. The system carries this text between processes, so no RemoteMemory is
  // needed.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  LRESULT copied = Send(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return std::wstring(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  int n = GetClassNameW(window, name, 256);
  return std::wstring(name, n > 0 ? n : 0);
}

DWORD Style(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)); }
DWORD ExStyle(HWND window) { return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)); }
int ControlId(HWND window) { return GetDlgCtrlID(window); }

DWORD ProcessOf(HWND window) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  return id;
}

bool IsShown(HWND window) { return IsWindowVisible(window) != FALSE; }
bool IsEnabled(HWND window) { return IsWindowEnabled(window) != FALSE; }

RECT WindowRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

RECT ClientRect(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

RECT ClientRectOnScreen(HWND window) {
  RECT r = ClientRect(window);
  // The rectangle is mapped as two points. A 300 by 200 client area whose corner is at (50, 80) on
  // the screen becomes (50, 80, 350, 280).
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT RectInParent(HWND window) {
  RECT r = WindowRect(window);
  // With the parent's client corner at (100, 100), a window at (120, 150) on the screen gives (20,
  // 50). Without a parent the result stays in screen coordinates.
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace driver
