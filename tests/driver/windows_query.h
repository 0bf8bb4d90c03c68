#pragma once
// Finding the program's windows from outside, and reading what a person would see of them.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/process.h"

namespace driver {

// Polls condition until it holds or timeoutMs has passed, handling the driver's own messages
// meanwhile; true when it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kDefaultTimeoutMs, DWORD pollMs = 10);

// SendMessageTimeout with SMTO_ABORTIFHUNG, so a hung program fails a test instead of stopping it.
// The result, or 0 when the message did not get through.
LRESULT Send(HWND window, UINT message, WPARAM wp = 0, LPARAM lp = 0, DWORD timeoutMs = 5000);

// Top-level windows of a process (any process for 0), of a class when one is named.
std::vector<HWND> TopWindows(DWORD processId, const std::wstring& className = {});
HWND FindTopWindow(const std::wstring& className, const std::wstring& caption, DWORD processId = 0);
// Polls for the window; null when none came within timeoutMs.
HWND WaitForTopWindow(const std::wstring& className, const std::wstring& caption, DWORD processId = 0,
                      DWORD timeoutMs = kDefaultTimeoutMs);

HWND ChildById(HWND parent, int id);
// Direct children of the given class, in Z-order.
std::vector<HWND> ChildrenByClass(HWND parent, const std::wstring& className);
// All descendants of the given class.
std::vector<HWND> DescendantsByClass(HWND parent, const std::wstring& className);

std::wstring WindowText(HWND window);  // WM_GETTEXT, as another process reads it
std::wstring ClassName(HWND window);
DWORD Style(HWND window);
DWORD ExStyle(HWND window);
int ControlId(HWND window);
DWORD ProcessOf(HWND window);
bool IsShown(HWND window);    // the window and all its parents visible
bool IsEnabled(HWND window);
RECT WindowRect(HWND window);          // screen coordinates
RECT ClientRect(HWND window);          // client coordinates (left, top = 0)
RECT ClientRectOnScreen(HWND window);
RECT RectInParent(HWND window);        // the window's rectangle in its parent's client coordinates
inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace driver
