#pragma once
// install/: the install page, the package download and its extraction into a Plugins folder.
#include <windows.h>

// Creates the install page Form2 as a child of parent (the main window's tab control).
HWND CreateInstallPage(HWND parent);
// The page's version list (List1, id 110); null before creation and after destruction.
HWND InstallPageList();
// Called on the user-interface thread after the user changed the install page's selection.
using InstallSelectionListener = void (*)();
void SetInstallSelectionListener(InstallSelectionListener listener);
