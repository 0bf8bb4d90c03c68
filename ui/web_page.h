#pragma once
// Opening a URL with the shell while the owner window steps aside.
#include <windows.h>

#include <string>

namespace ui {

// Hides owner (if any), asks the shell to open url, keeps the interface alive for 10 ms, then
// shows owner again without activating it.
void OpenWebPage(HWND owner, const std::wstring& url);

}  // namespace ui
