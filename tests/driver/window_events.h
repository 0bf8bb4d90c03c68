#pragma once
// Shows and hides of a process's windows as they happen, seen through out-of-context WinEvents.
// Brief changes (a window hidden for 10 ms) are seen that no polling would catch. Events arrive
// while the driver waits (WaitUntil) or calls Pump().
#include <windows.h>

#include <vector>

namespace driver {

struct WindowEvent {
  DWORD event = 0;  // EVENT_OBJECT_SHOW or EVENT_OBJECT_HIDE
  HWND window = nullptr;
  DWORD time = 0;   // the event's time stamp, milliseconds
};

// One recorder at a time.
class WindowEventRecorder {
 public:
  explicit WindowEventRecorder(DWORD processId);
  WindowEventRecorder(const WindowEventRecorder&) = delete;
  WindowEventRecorder& operator=(const WindowEventRecorder&) = delete;
  ~WindowEventRecorder();

  bool Active() const { return hook_ != nullptr; }
  // Handles the driver's queued messages, delivering any pending events.
  static void Pump();
  // Events of the window so far, oldest first.
  std::vector<WindowEvent> EventsOf(HWND window) const;

 private:
  HWINEVENTHOOK hook_ = nullptr;
};

}  // namespace driver
