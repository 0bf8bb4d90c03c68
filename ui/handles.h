#pragma once
// Move-only owners for the window kit's handles: internet, GDI, icons, image lists; the kernel
// owners are in base/handles.h.
#include <windows.h>
#include <wininet.h>
#include <commctrl.h>
#include <utility>

#include "base/handles.h"

namespace ui {

using base::Unique;

struct InternetTraits {
  static HINTERNET Empty() { return nullptr; }
  static void Close(HINTERNET h) { ::InternetCloseHandle(h); }
};
// One per kind of GDI object, so that the owner hands out the object's own type (HFONT, HBITMAP).
template <typename T>
struct GdiTraits {
  static T Empty() { return nullptr; }
  static void Close(T o) { ::DeleteObject(o); }
};
struct IconTraits {
  static HICON Empty() { return nullptr; }
  static void Close(HICON i) { ::DestroyIcon(i); }
};

struct ImageListTraits {
  static HIMAGELIST Empty() { return nullptr; }
  static void Close(HIMAGELIST l) { ::ImageList_Destroy(l); }
};

using UniqueInternet = Unique<HINTERNET, InternetTraits>;
template <typename T>
using UniqueGdi = Unique<T, GdiTraits<T>>;
using UniqueFont = UniqueGdi<HFONT>;
using UniqueBitmap = UniqueGdi<HBITMAP>;
using UniqueIcon = Unique<HICON, IconTraits>;
using UniqueImageList = Unique<HIMAGELIST, ImageListTraits>;

// Selects an object into a DC and puts the previous one back when it goes.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  ~SelectedObject() {
    if (previous_ && previous_ != HGDI_ERROR) ::SelectObject(dc_, previous_);
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// A window's DC, released with the window it came from.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(::GetDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_) ::ReleaseDC(window_, dc_);
  }
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

}  // namespace ui
