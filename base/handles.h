#pragma once
// base/: what every folder may use: handle owners, text and code pages, environment, paths (their
// long and code-page forms), files, the login user, the temporary folder and the shell's file operations.
//
// This file: move-only owners for kernel handles, so that no logic closes a handle by hand.
#include <windows.h>

#include <utility>

namespace base {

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

struct HandleTraits {  // events, processes, threads, tokens: empty is NULL
  static HANDLE Empty() { return nullptr; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
struct FileTraits {  // CreateFile: empty is INVALID_HANDLE_VALUE
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::CloseHandle(h); }
};
// CreateToolhelp32Snapshot fails with INVALID_HANDLE_VALUE and closes with CloseHandle, as a file
// does: one owner, under a name that says which kind it holds.
using SnapshotTraits = FileTraits;
struct FindTraits {
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { ::FindClose(h); }
};
struct KeyTraits {
  static HKEY Empty() { return nullptr; }
  static void Close(HKEY k) { ::RegCloseKey(k); }
};

using UniqueHandle = Unique<HANDLE, HandleTraits>;
using UniqueFile = Unique<HANDLE, FileTraits>;
using UniqueSnapshot = Unique<HANDLE, SnapshotTraits>;
using UniqueFind = Unique<HANDLE, FindTraits>;
using UniqueKey = Unique<HKEY, KeyTraits>;

}  // namespace base
