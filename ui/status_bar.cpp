#include "ui/status_bar.h"

#include "ui/control_record.h"
#include "ui/dpi.h"

namespace ui {

std::vector<int> PanelRightEdges(const std::vector<int>& widths, int barWidth) {
  std::vector<int> edges;
  int used = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    // For widths {100, 0, 0} and a bar of 400, the second panel gets 300 / 2 = 150 and the third
    // the remaining 150, giving edges 100, 250 and 400. Once nothing is left, a sharing panel gets
    // zero width.
    int width = widths[i];
    if (width <= 0) {
      int left = barWidth - used;
      int sharers = static_cast<int>(widths.size() - i);
      width = left > 0 ? left / sharers : 0;
    }
    used += width;
    edges.push_back(used);
  }
  return edges;
}

void LayoutPanels(HWND status) {
  ControlRecord* record = RecordOf(status);
  if (!record || record->panels.empty()) return;
  RECT rc{};
  GetClientRect(status, &rc);
  std::vector<int> widths;
  for (const StatusPanel& panel : record->panels) widths.push_back(panel.width);
  std::vector<int> edges = PanelRightEdges(widths, rc.right - rc.left);
  StatusBar bar(status);
  // The parts must exist before texts and tips can be set on them by index.
  bar.SetParts(edges);
  for (size_t i = 0; i < record->panels.size(); ++i) {
    const StatusPanel& panel = record->panels[i];
    bar.SetText(static_cast<int>(i), panel.style, panel.text);
    bar.SetTipText(static_cast<int>(i), panel.tooltip);
  }
}

void AppendPanels(HWND status, const std::vector<StatusPanel>& panels) {
  ControlRecord* record = RecordOf(status);
  if (!record) return;
  for (StatusPanel panel : panels) {
    panel.width = panel.width > 0 ? ScaleX(panel.width) : 0;
    record->panels.push_back(std::move(panel));
  }
  // Laid out once for all, not once a panel.
  LayoutPanels(status);
}

void SetPanelText(HWND status, int index, const std::wstring& text) {
  ControlRecord* record = RecordOf(status);
  if (!record || index < 0 || static_cast<size_t>(index) >= record->panels.size()) return;
  StatusPanel& panel = record->panels[index];
  panel.text = text;
  StatusBar(status).SetText(index, panel.style, panel.text);
  InvalidateRect(status, nullptr, TRUE);
}

}  // namespace ui
