#pragma once
// discovery/: installed SketchUp versions and their folders, plug-in install state, running check;
// data only, over base/.
//
// This file: finding the installed versions, in the registry or as folders under a data root.
#include <string>
#include <vector>

// The data roots searched for version folders: the SketchUp folder in APPDATA (per user) and in
// ALLUSERSPROFILE (all users).
enum class DataRoot { kPerUser, kAllUsers };

// Sub-keys of HKLM\SOFTWARE\SketchUp whose names hold "SketchUp" and whose installation folder
// exists, in registry order; only the first 1001 sub-keys are looked at.
std::vector<std::wstring> FindRegistryVersions();
// Directories named "SketchUp *" under a data root, in file-system order; none when the root's
// variable is not set. A name the ANSI code
// page cannot hold is left out, since no path built from it could be found again.
std::vector<std::wstring> FindFolderVersions(DataRoot root);
