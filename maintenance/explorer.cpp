#include "maintenance/explorer.h"

#include <windows.h>
#include <shellapi.h>

#include "base/ansi_path.h"
#include "base/files.h"
#include "base/paths.h"

bool ExploreFolder(const std::wstring& folder) {
  // Named as a folder, the path goes to the folder's command as it is: a path the shell looks up
  // itself has "%NAME%" in it expanded, and the folder is then not found. So the shell's own
  // existence test is made here.
  if (!base::FolderExists(base::WithoutTrailingBackslash(folder))) return false;
  // The file manager opens no path of MAX_PATH or more; the short form of one names the same folder.
  std::wstring named = folder;
  if (named.size() >= MAX_PATH)
    if (std::wstring shortened = base::ShortPathOf(folder); !shortened.empty()) named = shortened;
  SHELLEXECUTEINFOW request{};
  request.cbSize = sizeof request;
  request.fMask = SEE_MASK_CLASSNAME | SEE_MASK_FLAG_NO_UI;
  request.lpClass = L"Folder";
  request.lpVerb = L"explore";
  request.lpFile = named.c_str();
  request.nShow = SW_SHOW;
  return ShellExecuteExW(&request) && reinterpret_cast<INT_PTR>(request.hInstApp) > 32;
}

void ShowFileInFolder(const std::wstring& file) {
  // Quoted: the path comes from the registry, and a comma in it would otherwise end the argument.
  const std::wstring parameters = L"/select,\"" + file + L"\"";
  ShellExecuteW(nullptr, L"open", L"explorer.exe", parameters.c_str(), nullptr, SW_SHOW);
}
