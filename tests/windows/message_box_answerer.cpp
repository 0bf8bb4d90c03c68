/*
 * Scans the top-level windows about every 20 ms on its own thread, notes what each visible dialog
 * of the process says and posts the answer to it. The tracking map belongs to that thread alone;
 * the list of answered boxes is shared with callers under the mutex. Destruction sets the stop
 * flag and waits for the scan in progress to end.
 */
#include "windows/message_box_answerer.h"

#include <map>

namespace wintest {

namespace {
std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  DWORD_PTR length = 0;
  // The time limit keeps a box that does not respond from blocking the watch; its text is then
  // left empty.
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &length);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

struct Search {
  DWORD processId;
  std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window) && ClassOf(window) == L"#32770")
    search->boxes.push_back(window);
  return TRUE;
}

SeenBox Describe(HWND box) {
  SeenBox seen;
  seen.owner = GetWindow(box, GW_OWNER);
  seen.caption = TextOf(box);
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring cls = ClassOf(child);
    if (cls == L"Static" && seen.text.empty()) seen.text = TextOf(child);
    if (cls == L"Button" && IsWindowVisible(child)) seen.visibleButtons.push_back(GetDlgCtrlID(child));
  }
  return seen;
}
}  // namespace

// The thread starts inside the initializer list, so thread_ must stay the last member: Watch uses
// the others at once.
BoxAnswerer::BoxAnswerer(DWORD processId, DWORD delayMs, int answer)
    : processId_(processId), delayMs_(delayMs), answer_(answer), thread_([this] { Watch(); }) {}

BoxAnswerer::~BoxAnswerer() {
  stop_ = true;
  thread_.join();
}

std::vector<SeenBox> BoxAnswerer::Seen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

void BoxAnswerer::Watch() {
  struct Tracked {
    DWORD since = 0;
    bool answered = false;
  };
  std::map<HWND, Tracked> tracked;  // the boxes up now
  while (!stop_) {
    Search search{processId_, {}};
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&search));
    // Rebuilt on each scan, so a closed box drops out and a later box that reuses its handle
    // counts as new.
    std::map<HWND, Tracked> now;
    for (HWND box : search.boxes) {
      auto old = tracked.find(box);
      Tracked& t = now[box] = old != tracked.end() ? old->second : Tracked{GetTickCount(), false};
      if (t.answered || GetTickCount() - t.since < delayMs_) continue;
      // Read before the answer is posted, since the answer may close the box.
      SeenBox seen = Describe(box);
      seen.answeredAt = GetTickCount();
      t.answered = true;
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer_, BN_CLICKED), 0);
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back(std::move(seen));
    }
    tracked.swap(now);
    Sleep(20);
  }
}

}  // namespace wintest
