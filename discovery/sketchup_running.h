#pragma once
#include <windows.h>

#include <vector>

// Whether a process named SketchUp.exe (in any case) runs anywhere on the system.
bool IsSketchUpRunning();
// The ids of all such processes, in snapshot order.
std::vector<DWORD> SketchUpProcessIds();
