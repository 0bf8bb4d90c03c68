#pragma once
// maintenance/: the maintenance page Form3 (uninstall, the plug-in and SketchUp folders, the
// environment check, the vendor website), the uninstall and the environment check.
#include <windows.h>

#include <string>

#include "maintenance/uninstall.h"

// Creates the page as a child of the main window's tab control, posts its deferred load step and
// shows it; returns the page window, null when it could not be made.
HWND CreateMaintenancePage(HWND parent);

// The install page's selection changed: selects the same position here, without notifying
// anyone, and sets the uninstall button for the entry selected there.
void FollowInstallSelection(int index, const std::wstring& installEntry);
// Applies the uninstall-button rule again to this page's selection: the install state it reads has
// changed (an install has ended).
void RefreshUninstallButton();
// Called on the user-interface thread after the user changed this page's selection.
using MaintenanceSelectionListener = void (*)(int index);
void SetMaintenanceSelectionListener(MaintenanceSelectionListener listener);

// Called on the user-interface thread when the page's load step has filled and selected its list.
using MaintenanceLoadListener = void (*)();
void SetMaintenanceLoadListener(MaintenanceLoadListener listener);
// Whether an install runs (a download or its extraction): the uninstall refuses meanwhile. The main
// window sets it, since this page knows nothing of the install page.
using InstallBusyCheck = bool (*)();
void SetMaintenanceBusyCheck(InstallBusyCheck check);
// Holds the entry's Plugins folders for the uninstall and finishes or undoes an install that
// stopped halfway there (maintenance/uninstall.h). The main window sets it, as it sets the busy
// check.
void SetMaintenanceHold(HoldPluginFolders hold);

// Asked when the main window is to close: false while an uninstall's removal runs; the window then
// gets WM_CLOSE again when it has ended, and no box is shown for it.
bool UninstallLetsClose(HWND closing);
