#pragma once
// install/: the install page Form2, the package download and the install completion.
#include <windows.h>

#include <string>

// Creates the install page as a child of parent (the main window's tab control) and shows it.
HWND CreateInstallPage(HWND parent);

// Selects the item at index in the page's version list, without notifying anyone.
void SelectInstallVersion(int index);
// Called on the user-interface thread after the user changed the page's selection.
using InstallSelectionListener = void (*)(int index, const std::wstring& entry);
void SetInstallSelectionListener(InstallSelectionListener listener);

// Called on the user-interface thread once an install's final box has closed, whatever its outcome.
using InstallFinishedListener = void (*)();
void SetInstallFinishedListener(InstallFinishedListener listener);

// A download or its install is under way: from the start of a download to the end of its install.
bool InstallRunning();

// An install's write pass runs: from the page taking the entry to the end of the extraction.
bool InstallWriting();

// Asked when the program's window is to close (on its thread): false while an install writes into
// a Plugins folder; closing then gets WM_CLOSE again once that write has ended.
bool InstallLetsClose(HWND closing);
