#pragma once
// The icon group: a row of icon items with tooltips; a click on item i reaches the parent as
// WM_NOTIFY from the control's id with code i.
#include <windows.h>

#include <string>

namespace ui {

constexpr wchar_t kIconGroupClass[] = L"IconGroup";

// Registers the icon group's window class; the process entry calls it once.
void RegisterIconGroupClass(HINSTANCE instance);
// Makes an IconGroup window (created with AddControl) behave as an icon group.
void AttachIconGroup(HWND group);
void AddIconGroupItem(HWND group, const std::wstring& tooltip,
                      const wchar_t* iconResource);

}  // namespace ui
