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
// Directories named "SketchUp *" under a data root, in file-system order, their names as the wide
// interface gives them; none when the root's variable is not set.
std::vector<std::wstring> FindFolderVersions(DataRoot root);
