/*
 * Reads the screen's DPI once, on first use, and scales by it from then on, with 96 as the
 * fallback.
 */
#include "ui/dpi.h"

#include <windows.h>

namespace ui {

namespace {
struct ScreenDpi {
  int x = 96, y = 96;
  ScreenDpi() {
    if (HDC dc = GetDC(nullptr)) {
      x = GetDeviceCaps(dc, LOGPIXELSX);
      y = GetDeviceCaps(dc, LOGPIXELSY);
      ReleaseDC(nullptr, dc);
    }
    if (x <= 0) x = 96;
    if (y <= 0) y = 96;
  }
};
const ScreenDpi& Screen() {
  static const ScreenDpi dpi;
  return dpi;
}
}  // namespace

int DpiY() { return Screen().y; }
// MulDiv rounds to the nearest: 10 units at 120 DPI give 13.
int ScaleX(int units) { return MulDiv(units, Screen().x, 96); }
int ScaleY(int units) { return MulDiv(units, DpiY(), 96); }

}  // namespace ui
