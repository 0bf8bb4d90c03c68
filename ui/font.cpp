#include "ui/font.h"

#include <map>

#include "ui/dpi.h"
#include "ui/handles.h"

namespace ui {

FontDescription ParseFontDescription(const std::wstring& description) {
  FontDescription font;
  size_t first = description.find(L',');
  font.face = description.substr(0, first);
  // Without a comma the whole text is the face, at the default 9 points and not bold.
  if (first == std::wstring::npos) return font;
  size_t second = description.find(L',', first + 1);
  std::wstring points = description.substr(first + 1, second == std::wstring::npos ? std::wstring::npos : second - first - 1);
  // An empty size keeps the default: "Arial,,1" is 9 points and bold.
  if (!points.empty()) font.points = _wtoi(points.c_str());
  if (second != std::wstring::npos) font.bold = _wtoi(description.c_str() + second + 1) != 0;
  return font;
}

HFONT FontFor(const std::wstring& description) {
  static std::map<std::wstring, UniqueFont> fonts;  // fonts are made on the UI thread only
  auto found = fonts.find(description);
  if (found != fonts.end()) return found->second.get();
  FontDescription d = ParseFontDescription(description);
  HFONT font = CreateFontW(-MulDiv(d.points, DpiY(), 72), 0, 0, 0, d.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                           FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                           DEFAULT_PITCH | FF_DONTCARE, d.face.c_str());
  fonts.emplace(description, UniqueFont(font));
  return font;
}

HFONT DefaultFormFont() { return FontFor(L"Segoe UI,9,0"); }

}  // namespace ui
