#pragma once
// Status bar panels: width in 1/96 inch, 0 or less taking an equal share of what is left.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/control_record.h"
#include "ui/window_ref.h"

namespace ui {

// A status bar by its handle: one message per method, no ownership.
class StatusBar : public WindowRef {
 public:
  using WindowRef::WindowRef;

  void SetParts(const std::vector<int>& rightEdges) const {
    Send(SB_SETPARTS, rightEdges.size(), reinterpret_cast<LPARAM>(rightEdges.data()));
  }
  void SetText(int index, UINT styleBits, const std::wstring& text) const {
    Send(SB_SETTEXTW, static_cast<WPARAM>(index) | styleBits, reinterpret_cast<LPARAM>(text.c_str()));
  }
  void SetTipText(int index, const std::wstring& text) const {
    Send(SB_SETTIPTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
  }
  void SetBkColor(COLORREF color) const { Send(SB_SETBKCOLOR, 0, static_cast<LPARAM>(color)); }
  // The bar places itself along its parent's bottom edge again.
  void Relayout() const { Send(WM_SIZE, 0, 0); }
};

// Right edges of the panels for a bar of the given width. A panel of width 0 or less takes an
// equal share of the width left for it and the panels after it.
std::vector<int> PanelRightEdges(const std::vector<int>& widths, int barWidth);

// Adds panels after those the bar has and lays them all out once.
void AppendPanels(HWND status, const std::vector<StatusPanel>& panels);
void SetPanelText(HWND status, int index, const std::wstring& text);
// Lays the panels out again for the bar's current width.
void LayoutPanels(HWND status);

}  // namespace ui
