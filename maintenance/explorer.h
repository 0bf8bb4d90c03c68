#pragma once
// Showing folders in the file manager (Explorer).
#include <string>

// Asks the shell to explore a folder, whatever characters its path holds and at any length; false
// when the folder is not there or the shell reports failure (a result of 32 or less).
bool ExploreFolder(const std::wstring& folder);
// Opens the file manager on the file's folder with the file selected; the answer is not known.
void ShowFileInFolder(const std::wstring& file);
