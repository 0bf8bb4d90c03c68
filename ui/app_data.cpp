#include "ui/app_data.h"

namespace ui {

AppData& App() {
  static AppData data;
  return data;
}

std::wstring FolderOfPath(const std::wstring& path) {
  size_t cut = path.find_last_of(L":\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

void InitAppData(const std::wstring& title) {
  AppData& app = App();
  app.instance = GetModuleHandleW(nullptr);
  app.title = title;
  wchar_t path[260] = {};
  GetModuleFileNameW(nullptr, path, 260);
  std::wstring full(path);
  app.programFolder = FolderOfPath(full);
  app.programFile = full.substr(app.programFolder.size());
}

}  // namespace ui
