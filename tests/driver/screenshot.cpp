#include "driver/screenshot.h"

#include <gdiplus.h>
#include <shlobj.h>


#include "driver/process.h"
#include "driver/windows_query.h"
#include "ui/handles.h"

namespace driver {

namespace {

// {557CF406-1A04-11D3-9A73-0000F81EF32E}: GDI+'s built-in PNG encoder.
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

bool StartGdiplus() {
  static bool started = [] {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    // Runs until the test program ends; nothing else in it uses GDI+.
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return started;
}

}  // namespace

bool SaveScreenshot(HWND window, const std::wstring& path) {
  if (!StartGdiplus()) return false;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (window) {
    RECT screen = area, covered = WindowRect(window);
    if (!IsWindow(window) || !IntersectRect(&area, &screen, &covered)) return false;
    // A window just shown may not have painted all of itself yet: paint it now, wait until its
    // thread has handled what that queued, and give the display a moment to show it.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Send(window, WM_NULL);
    WaitUntil([] { return false; }, 150);
  }
  ui::WindowDc screenDc(nullptr);
  if (!screenDc.get()) return false;
  HDC memory = CreateCompatibleDC(screenDc.get());
  if (!memory) return false;
  ui::UniqueBitmap bitmap(CreateCompatibleBitmap(screenDc.get(), Width(area), Height(area)));
  bool copied = false;
  if (bitmap) {
    ui::SelectedObject selected(memory, bitmap.get());
    copied = BitBlt(memory, 0, 0, Width(area), Height(area), screenDc.get(), area.left, area.top, SRCCOPY) != FALSE;
  }
  DeleteDC(memory);
  if (!copied) return false;

  Gdiplus::GpBitmap* image = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap.get(), nullptr, &image) !=
      Gdiplus::Ok)
    return false;
  bool saved = Gdiplus::DllExports::GdipSaveImageToFile(image, path.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
  Gdiplus::DllExports::GdipDisposeImage(image);
  return saved;
}

std::wstring ScreenshotFolder() {
  std::wstring folder = PathFromEnvironment("VQ_SCREENSHOT_DIR", "VQ_SCREENSHOT_DIR_DEFAULT");
  if (folder.empty()) return {};
  if (folder.back() != L'\\') folder += L'\\';
  SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  return folder;
}

}  // namespace driver
