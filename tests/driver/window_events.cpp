/*
 * Collects show and hide events of one process through a WinEvent hook. The callback carries no
 * user pointer, so the events sit in globals, and they arrive only when the thread that made the
 * recorder handles messages.
 */
#include "driver/window_events.h"

namespace driver {

namespace {

bool g_recording = false;
std::vector<WindowEvent> g_events;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG, DWORD, DWORD time) {
  if (g_recording && object == OBJID_WINDOW) g_events.push_back(WindowEvent{event, window, time});
}

}  // namespace

WindowEventRecorder::WindowEventRecorder(DWORD processId) {
  // A second recorder keeps a null hook, so its destructor leaves the first one's events alone.
  if (g_recording) return;
  g_events.clear();
  hook_ = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_HIDE, nullptr, OnWinEvent, processId, 0,
                          WINEVENT_OUTOFCONTEXT);
  g_recording = hook_ != nullptr;
}

WindowEventRecorder::~WindowEventRecorder() {
  if (!hook_) return;
  UnhookWinEvent(hook_);
  g_recording = false;
  g_events.clear();
}

void WindowEventRecorder::Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::vector<WindowEvent> WindowEventRecorder::EventsOf(HWND window) const {
  std::vector<WindowEvent> found;
  if (!hook_) return found;
  // Events still waiting for delivery would otherwise be missing from the answer.
  Pump();
  for (const WindowEvent& e : g_events)
    if (e.window == window) found.push_back(e);
  return found;
}

}  // namespace driver
