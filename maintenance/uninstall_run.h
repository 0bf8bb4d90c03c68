#pragma once
// The uninstall's removal (its hold, recovery and deletions) on a thread of its own, so that the
// window goes on answering meanwhile. The thread touches no window: it posts one bare message when
// it is over, and the window's thread takes the outcome.
#include <windows.h>

#include <optional>
#include <string>

#include "maintenance/uninstall.h"

// Starts RemovePlugin(entry, hold) on a worker; endedMessage is posted to notify when it is over.
// Without a thread to be had, it runs here and now, and posts all the same.
void StartUninstallRemoval(const std::wstring& entry, HoldPluginFolders hold, HWND notify, UINT endedMessage);

// From the start until the window's thread has taken the outcome; asked on any thread.
bool UninstallRunning();

// The outcome once the removal has ended, handed out once; nothing before (a message another
// process posted finds nothing).
std::optional<UninstallOutcome> TakeUninstallOutcome();

// Returns once no removal is deleting anything; the outcome stays to be taken.
void WaitForUninstallRemoval();
