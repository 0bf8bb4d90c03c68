/*
 * Answers the message boxes of one process from a background thread and records what each showed.
 * Watch polls about every 20 ms and clicks a button once a box has been up for the delay. Callers
 * on other threads share the answer queue and the record with it under mutex_. Destruction sets
 * the stop flag and waits for the thread.
 */
#include "driver/box_answerer.h"

#include <map>

#include "driver/message_boxes.h"

namespace driver {

BoxAnswerer::BoxAnswerer(DWORD processId, DWORD delayMs, int answer)
    : processId_(processId), delayMs_(delayMs), answer_(answer), thread_([this] { Watch(); }) {}

BoxAnswerer::~BoxAnswerer() {
  stop_ = true;
  thread_.join();
}

void BoxAnswerer::AnswerNextWith(int answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  queued_.push_back(answer);
}

std::vector<SeenBox> BoxAnswerer::Seen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

size_t BoxAnswerer::Count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_.size();
}

void BoxAnswerer::Watch() {
  struct Tracked {
    DWORD since = 0;
    bool answered = false;
  };
  std::map<HWND, Tracked> tracked;  // the boxes up now
  while (!stop_) {
    std::map<HWND, Tracked> now;
    for (HWND box : MessageBoxes(processId_)) {
      auto old = tracked.find(box);
      // The map is rebuilt each round, so closed boxes drop out and a reused window handle starts
      // a new delay.
      Tracked& t = now[box] = old != tracked.end() ? old->second : Tracked{GetTickCount(), false};
      if (t.answered || GetTickCount() - t.since < delayMs_) continue;
      MessageBoxContent content = ReadMessageBox(box);
      SeenBox seen{GetWindow(box, GW_OWNER), content.caption, content.text, {}, GetTickCount()};
      for (const MessageBoxButton& button : content.buttons) seen.visibleButtons.push_back(button.id);
      t.answered = true;
      std::lock_guard<std::mutex> lock(mutex_);
      // Queued answers are used up oldest first; after that the constructor's answer applies.
      int answer = answer_;
      if (!queued_.empty()) {
        answer = queued_.front();
        queued_.erase(queued_.begin());
      }
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
      seen_.push_back(std::move(seen));
    }
    tracked.swap(now);
    Sleep(20);
  }
}

}  // namespace driver
