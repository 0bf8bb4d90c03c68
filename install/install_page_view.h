#pragma once
// What the download and the install completion change on the install page. Every function but
// OnInstallPage must run on the page's thread; the worker reaches it through OnInstallPage.
#include <windows.h>

#include <functional>
#include <string>

// Runs fn on the page's thread and waits for it (at once on that thread); false when the page
// is gone, in which case fn did not run.
bool OnInstallPage(const std::function<void()>& fn);

HWND InstallPageWindow();  // owner of the page's message boxes
void SetInstallStatus(const std::wstring& text);  // Label1
void ShowInstallProgress(bool shown);             // Progress1
void SetInstallProgress(int position);
std::wstring SelectedInstallEntry();  // "" when nothing is selected
// The write pass of an install, from taking the entry to the end of the extraction: a close of the
// program waits for it. EndInstallWrite is true when a close waited; it is then asked again.
void BeginInstallWrite();
bool EndInstallWrite();
