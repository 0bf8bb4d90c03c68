// The install benchmark's probe, run in the program's Wine prefix by bench/install.sh.
//
//   install-probe.exe install RUNS PROGRAM PACKAGE FILES [update]
//       RUNS timed installs from the server already listening on the program's download port,
//       after one untimed install whose working set is sampled: a fresh start of the program for
//       each, click on the install button until "安装成功！" shows (and when the download of
//       PACKAGE was complete), then a check that FILES files landed; the program's working set
//       while idle and at its peak. Each timed install goes into an empty Plugins folder, or with
//       "update" over the copy that the install before it left.
//   install-probe.exe drip PROGRAM PACKAGE
//       serves PACKAGE slowly on the download port itself and measures how long the main window
//       takes to answer a message while the package comes and is extracted.
//
// Results are plain "name: value" lines for the script.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "driver/driver.h"
#include "settings.h"
#include "support/download_host.h"
#include "support/http_server.h"

namespace {

using bench::Median;
using bench::NowMs;

using namespace driver;

constexpr char kPackagePath[] = "/khd/vorlin_yun_quillo_toolbar.rbz";
const wchar_t kEntry[] = L"SketchUp 2024";
const wchar_t kSucceeded[] = L"安装成功！";

double Megabytes(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }


// Where the program installs: the automatic choice takes the all-users root for a login name
// outside ASCII.
std::wstring TargetPlugins() {
  wchar_t name[256] = {};
  DWORD size = 256;
  GetUserNameW(name, &size);
  DataRoot root = DataRoot::User;
  for (const wchar_t* c = name; *c; ++c)
    if (*c > 128) root = DataRoot::AllUsers;
  return PluginsFolder(root, kEntry);
}

// The plug-in's files as SketchUp would load them: names under the install's own suffixes (".vq-")
// are the earlier tree that the background deletion or the next start still removes, its record
// and the writers' lock.
size_t CountFiles(const std::wstring& folder) {
  size_t count = 0;
  WIN32_FIND_DATAW entry{};
  base::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  if (!find) return 0;
  do {
    std::wstring name = entry.cFileName;
    if (name == L"." || name == L".." || name.find(L".vq-") != std::wstring::npos) continue;
    count += (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? CountFiles(folder + L"\\" + name) : 1;
  } while (FindNextFileW(find.get(), &entry));
  return count;
}

PROCESS_MEMORY_COUNTERS Memory(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  GetProcessMemoryInfo(process, &counters, sizeof(counters));
  return counters;
}

struct Session {
  Program program;
  HWND main = nullptr, page = nullptr, install = nullptr;
};

// Starts the program and waits until its pages are loaded (the main window's load step, the last,
// puts the date into the last status panel) and the version is listed.
bool StartLoaded(const std::wstring& path, Session& s) {
  s.program = StartProgram(path);
  if (!s.program.Started()) return false;
  s.main = WaitForTopWindow(L"VorlinQuillo安装器_Form1", L"VorlinQuillo安装器", s.program.Id());
  if (!s.main) return false;
  HWND tabs = ChildById(s.main, 102), status = ChildById(s.main, 103);
  if (!WaitUntil([&] { return !StatusPanelText(status, 4).empty(); })) return false;
  std::vector<HWND> pages = ChildrenByClass(tabs, L"VorlinQuillo安装器_Form2");
  if (pages.size() != 1) return false;
  s.page = pages[0];
  s.install = ChildById(s.page, 109);
  return ListCount(ChildById(s.page, 110)) == 1 && s.install;
}

bool Close(Session& s) {
  PostMessageW(s.main, WM_CLOSE, 0, 0);
  return s.program.WaitForExit() == std::optional<DWORD>(0);
}

void ClickInstall(const Session& s) { ClickAt(s.install, CenterOf(ClientRect(s.install))); }

// The success message when it shows, null when another message or none came in time.
// One window look-up per poll: the program's boxes are dialogs captioned with its title, or
// "安装失败！" for a failed install.
HWND SuccessBox(const Session& s) {
  HWND box = FindWindowW(L"#32770", L"VorlinQuillo安装器");
  if (!box) box = FindWindowW(L"#32770", L"安装失败！");
  if (!box || ProcessOf(box) != s.program.Id() || !IsWindowVisible(box)) return nullptr;
  return ReadMessageBox(box).text == kSucceeded ? box : HWND(-1);
}

void Dismiss(HWND box) {
  AnswerMessageBox(box, IDOK);
  WaitUntil([&] { return !IsWindow(box); });
}

struct InstallRun {
  double ms = -1;
  double downloadMs = -1;  // until the temporary package file was complete
  double closeMs = -1;     // from the close asked after the box until the program ended
  size_t idle = 0, peakBefore = 0, peakAfter = 0, sampledPeak = 0;
};

// The size of the temporary package file that the program writes (its temporary folder is this
// process's, as it inherits the environment); -1 when there is none.
long long TempPackageSize() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, folder);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW((std::wstring(folder) + L"vorlin_yun_quillo_toolbar.tmp").c_str(), GetFileExInfoStandard,
                            &data))
    return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// How the probe follows an install. Timed: file-system queries only (the temporary package file
// completes, then goes just before the message shows), which need no wineserver round trip; the
// program needs the wineserver for every message it sends, and a probe polling windows or memory
// every few milliseconds slowed the install it measured by half. Sampled: the working set read
// every 5 ms, for the memory figures, untimed.
enum class Watch { Timed, Sampled };

InstallRun OneInstall(const std::wstring& program, size_t expectedFiles, long long packageSize, Watch watch,
                      bool fresh) {
  InstallRun run;
  const std::wstring plugins = TargetPlugins();
  if (fresh) RemovePath(plugins);
  Session s;
  if (!StartLoaded(program, s)) return run;
  // Settled: whatever the start-up left to do is done.
  WaitUntil([] { return false; }, 1000);
  PROCESS_MEMORY_COUNTERS idle = Memory(s.program.Handle());
  run.idle = idle.WorkingSetSize;
  run.peakBefore = idle.PeakWorkingSetSize;

  double start = NowMs();
  ClickInstall(s);
  if (!fresh) {
    // An update asks first whether to install over the plug-in; the time starts with the answer.
    HWND ask = nullptr;
    auto answered = [&] {
      ask = FindWindowW(L"#32770", L"VorlinQuillo安装器");
      return ask && ProcessOf(ask) == s.program.Id() && AnswerMessageBox(ask, IDOK);
    };
    if (!WaitUntil(answered, 10000, 1) || !WaitUntil([&] { return !IsWindow(ask); }, 10000, 1)) {
      std::fprintf(stderr, "the question before an update did not come\n");
      return InstallRun{};
    }
    start = NowMs();
  }
  bool sawFile = false;
  for (int polls = 1; NowMs() - start < 120000; ++polls) {
    if (watch == Watch::Sampled)
      run.sampledPeak = std::max(run.sampledPeak, static_cast<size_t>(Memory(s.program.Handle()).WorkingSetSize));
    long long size = TempPackageSize();
    if (run.downloadMs < 0 && size == packageSize) run.downloadMs = NowMs() - start;
    if (size < 0 && sawFile) break;
    sawFile = sawFile || size >= 0;
    // Now and then: a failed install keeps its file.
    if (polls % 100 == 0 && SuccessBox(s)) break;
    Sleep(watch == Watch::Sampled ? 5 : 2);
  }
  HWND box = nullptr;
  bool done = WaitUntil([&] { return (box = SuccessBox(s)) != nullptr; }, 10000, 1);
  double end = NowMs();
  run.peakAfter = Memory(s.program.Handle()).PeakWorkingSetSize;
  if (!done || box == HWND(-1)) {
    std::fprintf(stderr, "the install did not succeed\n");
    return InstallRun{};
  }
  Dismiss(box);
  // Counted once the program has ended: an update's earlier folder goes in the background after
  // the box, and a close stops that without waiting for it.
  const double closing = NowMs();
  const bool closed = Close(s);
  run.closeMs = NowMs() - closing;
  size_t files = CountFiles(plugins);
  if (!closed || files != expectedFiles) {
    std::fprintf(stderr, "installed %zu files of %zu, or the program did not end\n", files, expectedFiles);
    return InstallRun{};
  }
  run.ms = end - start;
  return run;
}

// The peak of the install: the larger of what was sampled and of the peak counter when the install
// raised it. Under Wine the counter is Linux's VmHWM, which the kernel brings up to date only now
// and then, so it can miss a short peak that a sample saw.
size_t PeakOf(const InstallRun& run) {
  return std::max(run.sampledPeak, run.peakAfter > run.peakBefore ? run.peakAfter : 0);
}

void PrintRun(const char* name, const InstallRun& run) {
  char sampled[32] = "not sampled";
  if (run.sampledPeak) std::snprintf(sampled, sizeof sampled, "sampled %.1f MB", Megabytes(run.sampledPeak));
  std::printf("%s: %.1f ms (download %.1f ms, then extraction %.1f ms); working set idle %.1f MB, peak during the "
              "install %.1f MB (peak counter %.1f MB before, %.1f MB after; %s); closed %.1f ms after the box\n",
              name, run.ms, run.downloadMs, run.ms - run.downloadMs, Megabytes(run.idle), Megabytes(PeakOf(run)),
              Megabytes(run.peakBefore), Megabytes(run.peakAfter), sampled, run.closeMs);
}

int RunInstalls(int runs, const std::wstring& program, size_t expectedFiles, long long packageSize, bool update) {
  // The first install, also the warm-up, gives the sampled memory figures; its time does not count.
  InstallRun sampled = OneInstall(program, expectedFiles, packageSize, Watch::Sampled, true);
  if (sampled.ms < 0) {
    std::fprintf(stderr, "the sampled install failed\n");
    return 1;
  }
  PrintRun("program memory run", sampled);
  std::vector<double> times, closes;
  InstallRun worst = sampled;
  for (int i = 1; i <= runs; ++i) {
    InstallRun run = OneInstall(program, expectedFiles, packageSize, Watch::Timed, !update);
    if (run.ms < 0) {
      std::fprintf(stderr, "run %d failed\n", i);
      return 1;
    }
    std::string name = "program run " + std::to_string(i);
    PrintRun(name.c_str(), run);
    times.push_back(run.ms);
    closes.push_back(run.closeMs);
    if (PeakOf(run) - run.idle > PeakOf(worst) - worst.idle) worst = run;
  }
  std::printf("program median ms: %.1f\n", Median(times));
  std::printf("program close after the box median ms: %.1f\n", Median(closes));
  std::printf("program idle working set MB: %.1f\n", Megabytes(worst.idle));
  std::printf("program peak working set MB: %.1f\n", Megabytes(PeakOf(worst)));
  return 0;
}

int RunDrip(const std::wstring& program, const std::wstring& packagePath) {
  std::string package = ReadFileBytes(packagePath).value_or("");
  if (package.empty()) {
    std::fprintf(stderr, "cannot read the package\n");
    return 1;
  }
  vqtest::ServerOptions options;
  options.port = vqtest::LocalDownloadPort();
  vqtest::HttpServer server(options);
  // 32 KB every 20 ms: about 1.6 MB/s, so a 20 MB package takes some 13 s.
  server.Route(kPackagePath, vqtest::Response::Drip(package, 32 * 1024, 20));
  // The port may be held for a while by an end-to-end test of another build.
  for (int attempt = 0; !server.Start(); ++attempt) {
    if (attempt == 60) {
      std::fprintf(stderr, "port %u stayed in use\n", options.port);
      return 1;
    }
    Sleep(2000);
  }
  RemovePath(TargetPlugins());
  Session s;
  if (!StartLoaded(program, s)) return 1;
  HWND progress = ChildById(s.page, 107);
  WaitUntil([] { return false; }, 500);

  std::vector<double> downloading, extracting;
  HWND box = nullptr;
  ClickInstall(s);
  double start = NowMs();
  while (!(box = SuccessBox(s)) && NowMs() - start < 180000) {
    double before = NowMs();
    DWORD_PTR answer = 0;
    BOOL answered = SendMessageTimeoutW(s.main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer);
    double roundTrip = answered ? NowMs() - before : 2000;
    // Not timed: where the install is, from the bar (full once the last chunk is in).
    bool received = Send(progress, PBM_GETPOS) >= 100;
    (received ? extracting : downloading).push_back(roundTrip);
    WaitUntil([] { return false; }, 10);
  }
  double total = NowMs() - start;
  if (!box || box == HWND(-1) || downloading.empty()) {
    std::fprintf(stderr, "the slow install did not succeed\n");
    return 1;
  }
  Dismiss(box);
  Close(s);
  server.Stop();
  auto worst = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
  std::printf("drip install: %.1f s; %zu round trips while downloading (median %.2f ms, worst %.1f ms), "
              "%zu while extracting (worst %.1f ms)\n",
              total / 1000, downloading.size(), Median(downloading), worst(downloading), extracting.size(),
              worst(extracting));
  std::printf("drip worst ms: %.1f\n", std::max(worst(downloading), worst(extracting)));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetProcessDPIAware();
  UseWineWithoutWindowManager();
  std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"install" && (argc == 6 || (argc == 7 && std::wstring(argv[6]) == L"update"))) {
    if (InstallDemoVersion(kEntry).empty()) return 1;
    std::optional<std::string> package = ReadFileBytes(WindowsPathFromUnix(argv[4]));
    if (!package) return 1;
    return RunInstalls(std::max(1, _wtoi(argv[2])), WindowsPathFromUnix(argv[3]), std::wcstoul(argv[5], nullptr, 10),
                       static_cast<long long>(package->size()), argc == 7);
  }
  if (mode == L"drip" && argc == 4) {
    if (InstallDemoVersion(kEntry).empty()) return 1;
    return RunDrip(WindowsPathFromUnix(argv[2]), WindowsPathFromUnix(argv[3]));
  }
  std::fprintf(stderr, "usage: install-probe install RUNS PROGRAM PACKAGE FILES [update]\n"
                       "       install-probe drip PROGRAM PACKAGE\n");
  return 2;
}
