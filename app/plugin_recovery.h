#pragma once
// Installs that stopped halfway (a kill, a crash, a power cut), finished or undone: at start-up
// after the first paint, on a worker, for every Plugins folder of every version found; and for
// one version before its uninstall.
#include <windows.h>

#include <string>

// Starts the start-up recovery on a worker thread; nothing is shown. endedMessage is posted to
// notify when it has ended: a folder it put back or finished may have changed the install state.
void StartStartupRecovery(HWND notify, UINT endedMessage);

// Asked when the main window is to close: false while the start-up recovery runs; the window then
// gets WM_CLOSE again when it has ended.
bool RecoveryLetsClose(HWND closing);

// Once the start-up recovery has ended: what it found that the user must hear of (a file it could
// not move, a record set aside, damaged files), "" when nothing; each is handed out once.
std::wstring TakeStartupRecoveryNotice();

// The uninstall's recovery of one version (maintenance page): true when both its folders are whole.
bool RecoverBeforeUninstall(const std::wstring& entry);
