/*
 * Keeps one AppData record for the whole process and fills it from the module's path.
 */
#include "ui/app_data.h"

#include "base/paths.h"

namespace ui {

AppData& App() {
  static AppData data;
  return data;
}

void InitAppData(const std::wstring& title) {
  AppData& app = App();
  app.instance = GetModuleHandleW(nullptr);
  app.title = title;
  wchar_t path[260] = {};
  GetModuleFileNameW(nullptr, path, 260);
  std::wstring full(path);
  app.programFolder = base::FolderOfPath(full);
  // The folder keeps its trailing separator, so what follows is the file name.
  app.programFile = full.substr(app.programFolder.size());
}

}  // namespace ui
