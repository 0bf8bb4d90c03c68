/*
 * Keeps labels and frames as records in their form's list and draws them with GDI+ when the form
 * paints, so GDI+ must be running before the first paint. Adding a record scales its rectangle to
 * pixels and takes a shared font, but repaints nothing. A new caption is stored at once and starts
 * a timer on the form, whose WM_TIMER default invalidates the window.
 */
#include "ui/drawn.h"

#include <gdiplus.h>

#include <map>
#include <memory>

#include "ui/accessible.h"
#include "ui/dpi.h"
#include "ui/font.h"
#include "ui/form.h"

namespace ui {

namespace {
constexpr UINT kRepaintDelayMs = 25;

Drawn* AddDrawn(Form& form, DrawnKind kind, int id, int x, int y, int width, int height,
                const std::wstring& caption, const std::wstring& font, unsigned align) {
  auto drawn = std::make_unique<Drawn>();
  drawn->form = &form;
  drawn->id = id;
  drawn->kind = kind;
  // Edges are scaled rather than sizes, so controls that touch in units also touch in pixels. At
  // 120 DPI, x = 10 and width = 10 give the edges 13 and 25.
  drawn->rect = RECT{ScaleX(x), ScaleY(y), ScaleX(x + width), ScaleY(y + height)};
  drawn->caption = caption;
  drawn->font = FontFor(font);
  drawn->align = align;
  drawn->textColor = GetSysColor(COLOR_WINDOWTEXT);
  // The form owns the record from here on; callers get a plain pointer that they must not delete.
  form.drawn.push_back(std::move(drawn));
  return form.drawn.back().get();
}

// GDI+ fonts made once per kit font, which lives until exit; GDI+ runs as long as the process, so
// they are left for its shutdown to free.
Gdiplus::Font& PaintFont(HDC dc, HFONT font) {
  static std::map<HFONT, Gdiplus::Font*> fonts;  // painting happens on the UI thread only
  auto found = fonts.find(font);
  if (found != fonts.end()) return *found->second;
  auto* made = new Gdiplus::Font(dc, font);
  fonts.emplace(font, made);
  return *made;
}

// A COLORREF carries no alpha, so 255 makes the colour opaque.
Gdiplus::Color ToColor(COLORREF c) { return Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

Gdiplus::RectF ToRectF(const RECT& r) {
  return Gdiplus::RectF(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                        static_cast<float>(r.bottom - r.top));
}

void PaintFrame(Gdiplus::Graphics& g, HDC dc, const Drawn& frame) {
  Gdiplus::Font& font = PaintFont(dc, frame.font);
  Gdiplus::RectF box = ToRectF(frame.rect);
  Gdiplus::RectF measured;
  g.MeasureString(frame.caption.c_str(), -1, &font, Gdiplus::PointF(0, 0), &measured);
  // The border's top runs through the middle of the caption: a box at 20 with a caption 16 high
  // starts its border at 28.
  float top = box.Y + measured.Height / 2;
  Gdiplus::SolidBrush fill(Gdiplus::Color(255, 224, 224, 224));
  // GDI+ draws a rectangle's right and bottom lines at x + width and y + height, so the - 1 keeps
  // the border inside the box.
  g.FillRectangle(&fill, box.X, top, box.Width - 1, box.GetBottom() - top - 1);
  Gdiplus::Pen border(ToColor(GetSysColor(COLOR_BTNSHADOW)), 1.0f);
  g.DrawRectangle(&border, box.X, top, box.Width - 1, box.GetBottom() - top - 1);
  if (frame.caption.empty()) return;
  float left = box.X + static_cast<float>(ScaleX(8));
  Gdiplus::SolidBrush back(ToColor(GetSysColor(COLOR_BTNFACE)));
  // Blanks out the border behind the caption; it has to come after the border and before the text.
  g.FillRectangle(&back, left, box.Y, measured.Width, measured.Height);
  Gdiplus::SolidBrush text(ToColor(frame.textColor));
  g.DrawString(frame.caption.c_str(), -1, &font, Gdiplus::PointF(left, box.Y), &text);
}

void PaintLabel(Gdiplus::Graphics& g, HDC dc, const Drawn& label) {
  if (label.caption.empty()) return;
  Gdiplus::Font& font = PaintFont(dc, label.font);
  Gdiplus::StringFormat format;
  // The align bits are independent and may be combined: kAlignCenter | kWrap centres each wrapped
  // line.
  format.SetAlignment((label.align & kAlignCenter) ? Gdiplus::StringAlignmentCenter : Gdiplus::StringAlignmentNear);
  format.SetLineAlignment((label.align & kAlignMiddle) ? Gdiplus::StringAlignmentCenter
                                                       : Gdiplus::StringAlignmentNear);
  if (!(label.align & kWrap)) format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
  Gdiplus::SolidBrush text(ToColor(label.textColor));
  g.DrawString(label.caption.c_str(), -1, &font, ToRectF(label.rect), &format, &text);
}
}  // namespace

Drawn* AddLabel(Form& form, int id, int x, int y, int width, int height, const std::wstring& caption,
                const std::wstring& font, unsigned align) {
  return AddDrawn(form, DrawnKind::kLabel, id, x, y, width, height, caption, font, align);
}

Drawn* AddFrame(Form& form, int id, int x, int y, int width, int height, const std::wstring& caption,
                const std::wstring& font) {
  return AddDrawn(form, DrawnKind::kFrame, id, x, y, width, height, caption, font, kAlignTopLeft);
}

void SetDrawnCaption(Drawn& drawn, const std::wstring& caption) {
  const bool changed = drawn.caption != caption;
  drawn.caption = caption;
  if (!drawn.form->hwnd) return;
  // Setting a running timer again restarts it, so several changes within 25 ms end in one repaint.
  // An unchanged caption repaints as well, but is not announced.
  SetTimer(drawn.form->hwnd, kRepaintTimer, kRepaintDelayMs, nullptr);
  if (changed) NotifyDrawnNameChange(drawn);
}


void PaintDrawnControls(Form& form, HDC dc) {
  Gdiplus::Graphics g(dc);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  for (const auto& drawn : form.drawn) {  // frames first, so that labels stay on top
    if (drawn->kind == DrawnKind::kFrame) PaintFrame(g, dc, *drawn);
  }
  for (const auto& drawn : form.drawn) {
    if (drawn->kind == DrawnKind::kLabel) PaintLabel(g, dc, *drawn);
  }
}

}  // namespace ui
