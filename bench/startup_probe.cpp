// Start-up time of the program against a minimal window program, both started the same way in
// the same prefix and run: from CreateProcess until the window is loaded, then closed again.
//   startup-probe.exe RUNS PROGRAM REFERENCE
// The program counts as loaded when its main window exists and the last status panel holds the
// date (its deferred load step has run); the reference when its window is shown.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "driver/driver.h"

namespace {

using driver::Program;

struct Subject {
  std::wstring path;
  std::function<HWND(DWORD processId)> window;                 // null until the window exists
  std::function<bool(HWND window)> loaded = [](HWND) { return true; };
};

struct Timing {
  double window = -1, loaded = -1;  // seconds from the start; negative when it did not come
};

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One timed start; negative times when the program did not load or did not end.
Timing TimeOneStart(const Subject& subject) {
  Timing timing;
  LARGE_INTEGER start, now;
  QueryPerformanceCounter(&start);
  Program program = driver::StartProgram(subject.path);
  if (!program.Started()) return timing;
  HWND window = nullptr;
  // A tight poll: the measured times include at most about a millisecond of it.
  bool loaded = driver::WaitUntil(
      [&] {
        if (!window && (window = subject.window(program.Id())) != nullptr) {
          QueryPerformanceCounter(&now);
          timing.window = Seconds(start, now);
        }
        return window && subject.loaded(window);
      },
      30000, 1);
  if (!loaded) return Timing{};
  QueryPerformanceCounter(&now);
  timing.loaded = Seconds(start, now);
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (program.WaitForExit() != std::optional<DWORD>(0)) return Timing{};
  return timing;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: startup-probe RUNS PROGRAM REFERENCE\n");
    return 2;
  }
  SetProcessDPIAware();
  driver::UseWineWithoutWindowManager();
  const int runs = std::max(1, _wtoi(argv[1]));
  Subject program{driver::WindowsPathFromUnix(argv[2]),
                  [](DWORD id) { return driver::FindTopWindow(L"VorlinQuillo安装器_Form1", L"VorlinQuillo安装器", id); },
                  [](HWND main) {
                    HWND status = driver::ChildById(main, 103);
                    return status && !driver::StatusPanelText(status, 4).empty();
                  }};
  Subject reference{driver::WindowsPathFromUnix(argv[3]),
                    [](DWORD id) { return driver::FindTopWindow(L"VqMinWindow", L"最小窗口", id); },
                    [](HWND window) { return driver::IsShown(window); }};

  // One start of each first, not counted: it fills the file cache and Wine's own start-up state.
  if (TimeOneStart(reference).loaded < 0 || TimeOneStart(program).loaded < 0) {
    std::fprintf(stderr, "a warm-up start failed\n");
    return 1;
  }
  std::vector<double> programTimes, programWindowTimes, referenceTimes;
  for (int i = 0; i < runs; ++i) {
    // Alternating, so that any drift of the machine falls on both alike.
    Timing r = TimeOneStart(reference), p = TimeOneStart(program);
    if (r.loaded < 0 || p.loaded < 0) {
      std::fprintf(stderr, "run %d failed\n", i + 1);
      return 1;
    }
    referenceTimes.push_back(r.loaded);
    programTimes.push_back(p.loaded);
    programWindowTimes.push_back(p.window);
    std::printf("run %2d: program %7.1f ms (window after %7.1f ms), reference %7.1f ms\n", i + 1, p.loaded * 1000,
                p.window * 1000, r.loaded * 1000);
  }
  double p = Median(programTimes), r = Median(referenceTimes);
  std::printf("median: program %.1f ms (window after %.1f ms), reference %.1f ms\n", p * 1000,
              Median(programWindowTimes) * 1000, r * 1000);
  std::printf("ratio: %.2f (target 1.3 or less)\n", p / r);
  return 0;
}
