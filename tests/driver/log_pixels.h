#pragma once
// The screen DPI that programs started from now on see: HKCU\Control Panel\Desktop LogPixels.
// Wine reads it when a process starts, so a change needs no restart of the prefix.
#include <windows.h>

#include <optional>

namespace driver {

std::optional<DWORD> ReadLogPixels();  // nothing when the value is not set (96 DPI)
bool WriteLogPixels(std::optional<DWORD> dpi);  // nothing removes the value

// Sets LogPixels for its lifetime and puts the previous state back when it goes.
class LogPixelsOverride {
 public:
  explicit LogPixelsOverride(DWORD dpi);
  LogPixelsOverride(const LogPixelsOverride&) = delete;
  LogPixelsOverride& operator=(const LogPixelsOverride&) = delete;
  ~LogPixelsOverride();
  bool Applied() const { return applied_; }

 private:
  std::optional<DWORD> previous_;
  bool applied_ = false;
};

}  // namespace driver
