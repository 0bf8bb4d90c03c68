#pragma once
// Installs that stopped halfway (a kill, a crash, a power cut), finished or undone: at start-up
// after the first paint, on a worker, for every Plugins folder of every version found; and for
// one version before its uninstall.
#include <windows.h>

#include <functional>
#include <string>

#include "maintenance/uninstall.h"

// Starts the start-up recovery on a worker thread; nothing is shown. endedMessage is posted to
// notify when it has ended: a folder it put back or finished may have changed the install state.
void StartStartupRecovery(HWND notify, UINT endedMessage);

// Asked when the main window is to close: false while the start-up recovery runs; the window then
// gets WM_CLOSE again when it has ended.
bool RecoveryLetsClose(HWND closing);

// Once the start-up recovery has ended: what it found that the user must hear of (a file it could
// not move, a record set aside, damaged files), "" when nothing; each is handed out once.
std::wstring TakeStartupRecoveryNotice();

// The uninstall's hold on one version's Plugins folders (maintenance page, HoldPluginFolders): the
// writers' lock of this process and the lock file of each folder that holds the loader or a
// record, taken without waiting for another process; then the recovery; then removal, with the
// install's copies and record of each folder named, while all is still held.
FolderHold HoldForUninstall(const std::wstring& entry, const std::function<void(const FolderHold&)>& removal);
