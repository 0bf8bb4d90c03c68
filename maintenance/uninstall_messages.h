#pragma once
// What the maintenance page tells the user about an uninstall's outcome.
#include <string>

#include "maintenance/uninstall.h"

// The text of the box that follows the confirmed uninstall: one sentence that says what happened,
// naming the file where one is to blame. "" when nothing is to be said (not installed, cancelled).
std::wstring UninstallResultText(const UninstallOutcome& outcome);
