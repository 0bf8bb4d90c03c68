#pragma once
// Pictures of the screen as a person sees it, saved as PNG.
#include <windows.h>

#include <string>

namespace driver {

// Saves the part of the screen that the window covers (the whole screen for a null window) as a
// PNG file; the folder must exist. False on failure.
bool SaveScreenshot(HWND window, const std::wstring& path);
// Where tests put their pictures: VQ_SCREENSHOT_DIR, else the build's tests/e2e/screenshots
// (VQ_SCREENSHOT_DIR_DEFAULT);
// created when missing. Ends with a backslash.
std::wstring ScreenshotFolder();

}  // namespace driver
