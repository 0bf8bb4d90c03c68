#include "maintenance/explorer.h"

#include <windows.h>
#include <shellapi.h>

bool ExploreFolder(const std::wstring& folder) {
  HINSTANCE result = ShellExecuteW(nullptr, L"explore", folder.c_str(), nullptr, nullptr, SW_SHOW);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

void ShowFileInFolder(const std::wstring& file) {
  // Quoted: the path comes from the registry, and a comma in it would otherwise end the argument.
  const std::wstring parameters = L"/select,\"" + file + L"\"";
  ShellExecuteW(nullptr, L"open", L"explorer.exe", parameters.c_str(), nullptr, SW_SHOW);
}
