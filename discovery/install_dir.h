#pragma once
#include <string>

// The installation folder that the registry names for a version entry, with its trailing
// backslash, or with wantExe the path of its SketchUp.exe. A folder that keeps the program in a
// SketchUp sub-folder is followed one level down. Empty when the registry names no folder.
std::wstring GetSketchUpInstallDir(const std::wstring& entry, bool wantExe);
