// Start-up time of the program against its fair floor (tests/tools/first_page_floor.cpp: the first
// page's windows built plainly, with the program's manifest, icons and DLLs) and against a bare
// window (tests/tools/min_window.cpp), the three started in turns, the same way, in the same prefix
// and run: from CreateProcess until the window is loaded, then closed again.
//   startup-probe.exe RUNS PROGRAM FLOOR BARE
// The program and the floor count as loaded when their main window exists and the last status
// panel holds the date (the step after the show has run, with its repaint); the bare window when it
// is shown. For the program it also prints when each step of its start-up was first seen from
// outside (the main window created, its tab control, the install page, the status bar, the window
// shown, and the two pages built after the first paint), as medians. The steps are looked for in
// order, one query a poll, each without a message to the program (whose thread answers none before
// its message loop), so that the probe adds little to what it measures.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "driver/driver.h"

namespace {

using bench::Median;

using driver::Program;

struct Step {
  const char* name;
  std::function<bool(DWORD processId)> seen;
};

struct Subject {
  std::wstring path;
  std::function<HWND(DWORD processId)> window;                 // null until the window exists
  std::function<bool(HWND window)> loaded = [](HWND) { return true; };
  std::vector<Step> steps;  // in the order they come; the last ones may come after loaded
};

struct Timing {
  double window = -1, loaded = -1;  // seconds from the start; negative when it did not come
  std::vector<double> steps;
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
  // Each step seen in the same poll as the one before it gets the same time.
  auto nextSteps = [&] {
    while (timing.steps.size() < subject.steps.size() && subject.steps[timing.steps.size()].seen(program.Id())) {
      QueryPerformanceCounter(&now);
      timing.steps.push_back(Seconds(start, now));
    }
  };
  // A tight poll: the measured times include at most about a millisecond of it.
  bool loaded = driver::WaitUntil(
      [&] {
        if (!window && (window = subject.window(program.Id())) != nullptr) {
          QueryPerformanceCounter(&now);
          timing.window = Seconds(start, now);
        }
        nextSteps();
        // The only message of a poll: a second one would find the thread gone on to what comes
        // after the first paint.
        if (!window || !subject.loaded(window)) return false;
        QueryPerformanceCounter(&now);
        timing.loaded = Seconds(start, now);
        return true;
      },
      30000, 1);
  if (!loaded) return Timing{};
  // The steps after the first paint, untimed in loaded.
  driver::WaitUntil([&] {
    nextSteps();
    return timing.steps.size() == subject.steps.size();
  }, 10000, 1);
  if (timing.steps.size() != subject.steps.size()) return Timing{};
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (program.WaitForExit() != std::optional<DWORD>(0)) return Timing{};
  return timing;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: startup-probe RUNS PROGRAM FLOOR BARE\n");
    return 2;
  }
  SetProcessDPIAware();
  driver::UseWineWithoutWindowManager();
  const int runs = std::max(1, _wtoi(argv[1]));
  // One round trip a look: the thread answers it at its first look at its queue after the step that
  // set the date and repainted, before the program goes on to build its hidden pages. Reading the
  // text itself takes a second one, which then waits for the first of those pages.
  auto dated = [](HWND main) {
    HWND status = driver::ChildById(main, 103);
    return status && LOWORD(driver::Send(status, SB_GETTEXTLENGTHW, 4)) > 0;
  };
  Subject program{driver::WindowsPathFromUnix(argv[2]),
                  [](DWORD id) { return driver::FindTopWindow(L"VorlinQuillo安装器_Form1", L"VorlinQuillo安装器", id); },
                  dated};
  // By class alone: a caption would be asked of the program's thread.
  auto mainOf = [](DWORD id) {
    const std::vector<HWND> found = driver::TopWindows(id, L"VorlinQuillo安装器_Form1");
    return found.empty() ? HWND{} : found.front();
  };
  auto child = [mainOf](int controlId) {
    return [mainOf, controlId](DWORD id) {
      HWND main = mainOf(id);
      return main && driver::ChildById(main, controlId) != nullptr;
    };
  };
  auto page = [mainOf](const wchar_t* form) {
    return [mainOf, form](DWORD id) {
      HWND main = mainOf(id);
      HWND tabs = main ? driver::ChildById(main, 102) : nullptr;
      return tabs && FindWindowExW(tabs, nullptr, form, nullptr) != nullptr;
    };
  };
  program.steps = {
      {"main window created", [mainOf](DWORD id) { return mainOf(id) != nullptr; }},
      {"tab control", child(102)},
      {"install page", page(L"VorlinQuillo安装器_Form2")},
      {"status bar", child(103)},
      {"window shown", [mainOf](DWORD id) { return driver::IsShown(mainOf(id)); }},
      {"maintenance page", page(L"VorlinQuillo安装器_Form3")},
      {"window page", page(L"VorlinQuillo安装器_Form4")},
  };
  Subject floor{driver::WindowsPathFromUnix(argv[3]),
                [](DWORD id) { return driver::FindTopWindow(L"VqFloor_Form1", L"VorlinQuillo安装器", id); }, dated};
  Subject bare{driver::WindowsPathFromUnix(argv[4]),
               [](DWORD id) { return driver::FindTopWindow(L"VqMinWindow", L"最小窗口", id); },
               [](HWND window) { return driver::IsShown(window); }};

  // One start of each first, not counted: it fills the file cache and Wine's own start-up state.
  if (TimeOneStart(bare).loaded < 0 || TimeOneStart(floor).loaded < 0 || TimeOneStart(program).loaded < 0) {
    std::fprintf(stderr, "a warm-up start failed\n");
    return 1;
  }
  std::vector<double> programTimes, programWindowTimes, floorTimes, bareTimes, runRatios;
  std::vector<std::vector<double>> stepTimes(program.steps.size());
  for (int i = 0; i < runs; ++i) {
    // In turns, so that any drift of the machine falls on all alike; the order turns too.
    Timing p, f, b;
    if (i % 2) {
      p = TimeOneStart(program), f = TimeOneStart(floor), b = TimeOneStart(bare);
    } else {
      b = TimeOneStart(bare), f = TimeOneStart(floor), p = TimeOneStart(program);
    }
    if (p.loaded < 0 || f.loaded < 0 || b.loaded < 0) {
      std::fprintf(stderr, "run %d failed\n", i + 1);
      return 1;
    }
    programTimes.push_back(p.loaded);
    programWindowTimes.push_back(p.window);
    floorTimes.push_back(f.loaded);
    bareTimes.push_back(b.loaded);
    runRatios.push_back(p.loaded / f.loaded);
    for (size_t s = 0; s < p.steps.size(); ++s) stepTimes[s].push_back(p.steps[s]);
    std::printf("run %2d: program %7.1f ms (window after %7.1f ms), floor %7.1f ms, bare window %7.1f ms\n", i + 1,
                p.loaded * 1000, p.window * 1000, f.loaded * 1000, b.loaded * 1000);
  }
  const double p = Median(programTimes), f = Median(floorTimes), b = Median(bareTimes);
  std::printf("median: program %.1f ms (window after %.1f ms), floor %.1f ms, bare window %.1f ms\n", p * 1000,
              Median(programWindowTimes) * 1000, f * 1000, b * 1000);
  std::printf("steps of the program, medians from the start (ms):");
  for (size_t s = 0; s < stepTimes.size(); ++s) std::printf(" %s %.1f,", program.steps[s].name, Median(stepTimes[s]) * 1000);
  std::printf(" first message answered %.1f, date set (loaded) %.1f\n", Median(programWindowTimes) * 1000, p * 1000);
  const double ratio = p / f;
  std::printf("ratio to the floor: %.2f (target 1.10 or less: %s); median of the runs' own ratios %.2f\n", ratio,
              ratio <= 1.10 ? "met" : "missed", Median(runRatios));
  std::printf("ratio to a bare window (a figure): %.2f\n", p / b);
  return 0;
}
