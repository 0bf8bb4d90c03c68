#pragma once
// What the kit knows of the running program: its module, title and folder.
#include <windows.h>
#include <string>

namespace ui {

struct AppData {
  HINSTANCE instance = nullptr;
  std::wstring title;          // "VorlinQuillo安装器": mutex name, main caption, message-box caption
  std::wstring programFolder;  // folder of the program file, with its trailing separator
  std::wstring programFile;    // the program file's name
};

AppData& App();
// Fills App() from the process's own module: instance, title, folder and file name.
void InitAppData(const std::wstring& title);

}  // namespace ui
