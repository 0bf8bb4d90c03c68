#pragma once
// Move-only owners for the platform's handles, so that no logic closes a handle by hand.
#include <windows.h>
#include <wininet.h>
#include <commctrl.h>
#include <utility>

namespace ui {

template <typename T, typename Traits>
class Unique {
 public:
  Unique() = default;
  explicit Unique(T value) : value_(value) {}
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  Unique(Unique&& other) noexcept : value_(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~Unique() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return value_ != Traits::Empty(); }
  T release() { return std::exchange(value_, Traits::Empty()); }
  void reset(T value = Traits::Empty()) {
    if (value_ != Traits::Empty()) Traits::Close(value_);
    value_ = value;
  }
  // For out-parameters of platform calls: releases what is held and hands out the slot.
  T* put() {
    reset();
    return &value_;
  }

 private:
  T value_ = Traits::Empty();
};

struct HandleTraits {  // kernel objects whose empty value is NULL
  static HANDLE Empty() { return nullptr; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
struct FileTraits {  // CreateFile and snapshots: empty is INVALID_HANDLE_VALUE
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
struct FindTraits {
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::FindClose(h); }
};
struct KeyTraits {
  static HKEY Empty() { return nullptr; }
  static void Close(HKEY k) { ::RegCloseKey(k); }
};
struct InternetTraits {
  static HINTERNET Empty() { return nullptr; }
  static void Close(HINTERNET h) { ::InternetCloseHandle(h); }
};
struct GdiTraits {
  static HGDIOBJ Empty() { return nullptr; }
  static void Close(HGDIOBJ o) { ::DeleteObject(o); }
};
struct IconTraits {
  static HICON Empty() { return nullptr; }
  static void Close(HICON i) { ::DestroyIcon(i); }
};

struct ImageListTraits {
  static HIMAGELIST Empty() { return nullptr; }
  static void Close(HIMAGELIST l) { ::ImageList_Destroy(l); }
};

using UniqueHandle = Unique<HANDLE, HandleTraits>;
using UniqueFile = Unique<HANDLE, FileTraits>;
using UniqueFind = Unique<HANDLE, FindTraits>;
using UniqueKey = Unique<HKEY, KeyTraits>;
using UniqueInternet = Unique<HINTERNET, InternetTraits>;
using UniqueGdiObject = Unique<HGDIOBJ, GdiTraits>;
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
