#pragma once
// The kit's own record of a windowed control (inside ui/ only).
#include <windows.h>

#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/handles.h"

namespace ui {

struct Form;

struct StatusPanel {
  std::wstring text, tooltip;
  UINT style = 0;
  int width = 0;  // pixels; 0 or less shares what is left
};

struct IconItem {
  std::wstring tooltip;
  UniqueIcon icon;
};

struct ControlRecord {
  HWND hwnd = nullptr;
  Form* form = nullptr;
  int id = 0;
  ControlProc proc = nullptr;
  HWND tooltip = nullptr;  // destroyed with the record
  std::wstring tooltipText;
  UniqueIcon icon;  // a button's icon
  std::vector<HWND> pages;           // tab control
  std::vector<StatusPanel> panels;   // status bar
  std::vector<IconItem> iconItems;   // icon group
};

ControlRecord* RecordOf(HWND control);

}  // namespace ui
