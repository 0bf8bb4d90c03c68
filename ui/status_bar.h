#pragma once
// Status bar panels: width in 1/96 inch, 0 or less taking an equal share of what is left.
#include <windows.h>

#include <string>
#include <vector>

namespace ui {

// Right edges of the panels for a bar of the given width. A panel of width 0 or less takes an
// equal share of the width left for it and the panels after it.
std::vector<int> PanelRightEdges(const std::vector<int>& widths, int barWidth);

void AppendPanel(HWND status, const std::wstring& text, const std::wstring& tooltip, UINT styleBits,
                 int width);
void SetPanelText(HWND status, int index, const std::wstring& text);
// Lays the panels out again for the bar's current width.
void LayoutPanels(HWND status);

}  // namespace ui
