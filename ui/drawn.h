#pragma once
// Drawn controls: labels and group frames without a window of their own, painted by their form
// with GDI+. A change of caption, colour or font repaints the form 25 ms later.
#include <windows.h>

#include <string>

namespace ui {

struct Form;

enum class DrawnKind { kLabel, kFrame };

// Label text placement.
enum DrawnAlign : unsigned {
  kAlignTopLeft = 0,
  kAlignCenter = 1,   // horizontally
  kAlignMiddle = 2,   // vertically
  kWrap = 4,
};

struct Drawn {
  Form* form = nullptr;  // the form that paints it
  int id = 0;
  DrawnKind kind = DrawnKind::kLabel;
  RECT rect{};  // pixels in the form's client area
  std::wstring caption;
  HFONT font = nullptr;
  unsigned align = kAlignTopLeft;
  COLORREF textColor = 0;
};

Drawn* AddLabel(Form& form, int id, int x, int y, int width, int height, const std::wstring& caption,
                const std::wstring& font, unsigned align);
Drawn* AddFrame(Form& form, int id, int x, int y, int width, int height, const std::wstring& caption,
                const std::wstring& font);
void SetDrawnCaption(Drawn& drawn, const std::wstring& caption);
// The form's one-shot timer that carries out a drawn control's delayed repaint.
constexpr UINT_PTR kRepaintTimer = 0x5652;

// Paints every drawn control of the form; the form's WM_PAINT default calls it.
void PaintDrawnControls(Form& form, HDC dc);

// Tests read drawn captions from outside: a form answers this message (wParam = drawn id,
// lParam = a window of the asking process) by sending that window WM_COPYDATA with the caption
// as UTF-16 (dwData = the id). Returns 1 when the id exists.
constexpr UINT kMsgQueryDrawnCaption = WM_APP + 0x120;

}  // namespace ui
