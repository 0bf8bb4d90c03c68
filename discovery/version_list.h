#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace ui {
struct Drawn;
}

// The data roots searched for version folders: the SketchUp folder in APPDATA (per user) and in
// ALLUSERSPROFILE (all users).
constexpr int kPerUserRoot = 0;
constexpr int kAllUsersRoot = 1;

// Sub-keys of HKLM\SOFTWARE\SketchUp whose names hold "SketchUp" and whose installation folder
// exists, in registry order; only the first 1001 sub-keys are looked at.
std::vector<std::wstring> FindRegistryVersions();
// Directories named "SketchUp *" under a data root, in file-system order. A name the ANSI code
// page cannot hold is left out, since no path built from it could be found again.
std::vector<std::wstring> FindFolderVersions(int root);

// Appends the registry's versions to an empty list, falling back to the per-user and then the
// all-users folders; selects the first item, or tells the frame that SketchUp must be installed.
void ListVersionsFromRegistry(HWND list, ui::Drawn& frame);
// Refills the list with the version folders under one data root and selects the first item.
void ListVersionsFromFolders(HWND list, int root);
// Lists the data root that toggle names, then points toggle at the other one.
void SwitchVersionListing(HWND list, int& toggle);
