#pragma once
// Font descriptions "face,points,bold" such as "Microsoft YaHei,9,0"; fonts live until exit.
#include <windows.h>
#include <string>

namespace ui {

struct FontDescription {
  std::wstring face;
  int points = 9;
  bool bold = false;
};

FontDescription ParseFontDescription(const std::wstring& description);
// The shared font for a description (created once, scaled to the screen's DPI).
HFONT FontFor(const std::wstring& description);
// The kit's default form font, Segoe UI 9 pt.
HFONT DefaultFormFont();

}  // namespace ui
