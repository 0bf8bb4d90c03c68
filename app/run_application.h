#pragma once
// Start-up: GDI+, the single-instance guard, then the main window until it closes.

constexpr wchar_t kApplicationTitle[] = L"VorlinQuillo安装器";

// The process entry's preparation: common controls, the kit's application data, the icon group class.
void PrepareProcess();
// 0 after the main window has closed, -1 when another copy runs.
int RunApplication();
// 0 to go on, -1 when another instance is running (the user has been told).
int EnsureSingleInstance();
