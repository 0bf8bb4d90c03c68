// The install benchmark's probe, run in the program's Wine prefix by bench/install.sh.
//
//   install-probe.exe cycle PROGRAM FIRST NEXT SERVED FILES [sampled]
//       One start of the program, as a user goes through two updates: into an empty Plugins
//       folder it installs FIRST, then updates to NEXT, clicks the install button again at once
//       and cancels the question, updates back to FIRST, and 250 ms after that box closes the
//       window. The package served is whichever of the two files was last renamed over SERVED
//       (bench/package_server.py reads it for every request). Each install is timed from the
//       click (an update's from the answer to its question) until "安装成功！" shows; the next
//       update waits until the finishing step of the one before has ended (its record gone), and
//       that wait is timed from the box. The click after the first update's box is timed until
//       its question shows, the close until the program has ended. FILES: the plug-in's files
//       after the two updates (the carried ones of a version whose names changed included).
//       With "sampled", untimed: the working set read every 5 ms, for the memory figures.
//   install-probe.exe plugins
//       prints the Plugins folder the program installs into, where the floors write the same files;
//   install-probe.exe drip PROGRAM PACKAGE
//       serves PACKAGE on the download port itself, installs it, then updates over it from a slow
//       server, and measures how long the main window takes to answer a message while the package
//       comes, while it is written and during the finishing step after the box.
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
#include "discovery/plugin_names.h"
#include "settings.h"
#include "support/download_host.h"
#include "support/http_server.h"

namespace {

using bench::NowMs;

using namespace driver;

constexpr char kPackagePath[] = "/khd/vorlin_yun_quillo_toolbar.rbz";
const wchar_t kEntry[] = L"SketchUp 2024";
const wchar_t kTitle[] = L"VorlinQuillo安装器";
const wchar_t kSucceeded[] = L"安装成功！";
const wchar_t kOverwrite[] = L"检测到当前版本已安装VorlinQuillo安装器，需要覆盖安装吗？";
constexpr DWORD kPauseBeforeCloseMs = 250;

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

std::wstring RecordPath() {
  const std::string name = kJournalName;
  return TargetPlugins() + L"\\" + std::wstring(name.begin(), name.end());
}

// The plug-in's files as SketchUp would load them: names under the install's own suffixes (".vq-")
// are the earlier tree that the finishing step or the next start still removes, its record and the
// writers' lock.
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

long long FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The size of the temporary package file that the program writes (its temporary folder is this
// process's, as it inherits the environment); -1 when there is none.
long long TempPackageSize() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, folder);
  return FileSize(std::wstring(folder) + L"vorlin_yun_quillo_toolbar.tmp");
}

// What the server gives from now on: the package renamed over the served file, whole at once.
bool Serve(const std::wstring& package, const std::wstring& served) {
  const std::wstring copy = served + L".next";
  return CopyFileW(package.c_str(), copy.c_str(), FALSE) && MoveFileExW(copy.c_str(), served.c_str(), MOVEFILE_REPLACE_EXISTING);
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
  s.main = WaitForTopWindow(L"VorlinQuillo安装器_Form1", kTitle, s.program.Id());
  if (!s.main) return false;
  HWND tabs = ChildById(s.main, 102), status = ChildById(s.main, 103);
  if (!WaitUntil([&] { return !StatusPanelText(status, 4).empty(); })) return false;
  std::vector<HWND> pages = ChildrenByClass(tabs, L"VorlinQuillo安装器_Form2");
  if (pages.size() != 1) return false;
  s.page = pages[0];
  s.install = ChildById(s.page, 109);
  return ListCount(ChildById(s.page, 110)) == 1 && s.install;
}

void ClickInstall(const Session& s) { ClickAt(s.install, CenterOf(ClientRect(s.install))); }

// A visible box of the program, by caption; null when none.
HWND BoxOf(const Session& s, const wchar_t* caption) {
  HWND box = FindWindowW(L"#32770", caption);
  return box && ProcessOf(box) == s.program.Id() && IsWindowVisible(box) ? box : nullptr;
}

// The success message when it shows, null when another message or none came in time.
// One window look-up per poll: the program's boxes are dialogs captioned with its title, or
// "安装失败！" for a failed install.
HWND SuccessBox(const Session& s) {
  HWND box = BoxOf(s, kTitle);
  if (!box) box = BoxOf(s, L"安装失败！");
  if (!box) return nullptr;
  return ReadMessageBox(box).text == kSucceeded ? box : HWND(-1);
}

bool Answer(HWND box, int button) {
  AnswerMessageBox(box, button);
  return WaitUntil([&] { return !IsWindow(box); }, 10000, 1);
}

// The question before an update, when it shows after a click; null when none came in time.
HWND Question(const Session& s) {
  HWND ask = nullptr;
  WaitUntil([&] { return (ask = BoxOf(s, kTitle)) != nullptr; }, 10000, 1);
  return ask && ReadMessageBox(ask).text == kOverwrite ? ask : nullptr;
}

// How the probe follows an install. Timed: file-system queries only (the temporary package file
// completes, then goes just before the message shows), which need no wineserver round trip; the
// program needs the wineserver for every message it sends, and a probe polling windows or memory
// every few milliseconds slowed the install it measured by half. Sampled: the working set read
// every 5 ms, for the memory figures, untimed.
enum class Watch { Timed, Sampled };

struct Installed {
  double ms = -1;
  double downloadMs = -1;  // until the temporary package file was complete
  double writtenMs = -1;   // until it went, once the install was written
};

// One install from the click, the box dismissed; ms negative when it failed.
Installed InstallOnce(const Session& s, long long packageSize, bool update, Watch watch, size_t& sampledPeak) {
  Installed run;
  double start = NowMs();
  ClickInstall(s);
  if (update) {
    // An update asks first whether to install over the plug-in; the time starts with the answer.
    HWND ask = Question(s);
    if (!ask || !Answer(ask, IDOK)) {
      std::fprintf(stderr, "the question before an update did not come\n");
      return {};
    }
    start = NowMs();
  }
  bool sawFile = false;
  for (int polls = 1; NowMs() - start < 120000; ++polls) {
    if (watch == Watch::Sampled)
      sampledPeak = std::max(sampledPeak, static_cast<size_t>(Memory(s.program.Handle()).WorkingSetSize));
    long long size = TempPackageSize();
    if (run.downloadMs < 0 && size == packageSize) run.downloadMs = NowMs() - start;
    if (size < 0 && sawFile) {
      run.writtenMs = NowMs() - start;
      break;
    }
    sawFile = sawFile || size >= 0;
    // Now and then: a failed install keeps its file.
    if (polls % 100 == 0 && SuccessBox(s)) break;
    Sleep(watch == Watch::Sampled ? 5 : 2);
  }
  HWND box = nullptr;
  bool done = WaitUntil([&] { return (box = SuccessBox(s)) != nullptr; }, 10000, 1);
  const double end = NowMs();
  if (!done || box == HWND(-1)) {
    std::fprintf(stderr, "the install did not succeed\n");
    return {};
  }
  Answer(box, IDOK);
  run.ms = end - start;
  return run;
}

// Until the finishing step of the last install has ended: its record is gone. Milliseconds from
// since, negative when it did not end within a minute.
double FinishedAfter(double since, Watch watch, HANDLE process, size_t& sampledPeak) {
  const std::wstring record = RecordPath();
  while (GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (NowMs() - since > 60000) return -1;
    if (watch == Watch::Sampled)
      sampledPeak = std::max(sampledPeak, static_cast<size_t>(Memory(process).WorkingSetSize));
    Sleep(watch == Watch::Sampled ? 5 : 10);
  }
  return NowMs() - since;
}

bool Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return false;
}

bool RunCycle(const std::wstring& program, const std::wstring& first, const std::wstring& next,
              const std::wstring& served, size_t expectedFiles, Watch watch) {
  const std::wstring plugins = TargetPlugins();
  RemovePath(plugins);
  const long long firstSize = FileSize(first), nextSize = FileSize(next);
  if (firstSize <= 0 || nextSize <= 0 || !Serve(first, served)) return Fail("cannot serve the packages");
  Session s;
  if (!StartLoaded(program, s)) return Fail("the program did not start");
  // Settled: whatever the start-up left to do is done.
  WaitUntil([] { return false; }, 1000);
  const PROCESS_MEMORY_COUNTERS idle = Memory(s.program.Handle());
  size_t sampledPeak = 0;

  const Installed install = InstallOnce(s, firstSize, false, watch, sampledPeak);
  if (install.ms < 0) return false;
  const double installFinish = FinishedAfter(NowMs(), watch, s.program.Handle(), sampledPeak);
  if (installFinish < 0) return Fail("the install's finishing step did not end");
  const size_t installPeak = sampledPeak;

  if (!Serve(next, served)) return Fail("cannot serve the next package");
  const Installed update = InstallOnce(s, nextSize, true, watch, sampledPeak);
  if (update.ms < 0) return false;
  const double boxGone = NowMs();
  // The next click at once, while the finishing step runs: answered with its question.
  ClickInstall(s);
  HWND ask = Question(s);
  const double clickMs = NowMs() - boxGone;
  if (!ask || !Answer(ask, IDCANCEL)) return Fail("the question after the update did not come");
  const double updateFinish = FinishedAfter(boxGone, watch, s.program.Handle(), sampledPeak);
  if (updateFinish < 0) return Fail("the update's finishing step did not end");
  const size_t updatePeak = sampledPeak;

  if (!Serve(first, served)) return Fail("cannot serve the first package again");
  const Installed back = InstallOnce(s, firstSize, true, watch, sampledPeak);
  if (back.ms < 0) return false;
  WaitUntil([] { return false; }, kPauseBeforeCloseMs);
  const PROCESS_MEMORY_COUNTERS last = Memory(s.program.Handle());
  const double closing = NowMs();
  PostMessageW(s.main, WM_CLOSE, 0, 0);
  const bool closed = s.program.WaitForExit() == std::optional<DWORD>(0);
  const double closeMs = NowMs() - closing;
  const size_t files = CountFiles(plugins);
  if (!closed || files != expectedFiles) {
    std::fprintf(stderr, "%zu files of %zu, or the program did not end\n", files, expectedFiles);
    return false;
  }
  for (const auto& [name, run] : {std::pair{"install", install}, std::pair{"update", update}, std::pair{"update back", back}})
    std::printf("%s ms: %.1f\n%s download ms: %.1f\n%s written ms: %.1f\n", name, run.ms, name, run.downloadMs, name,
                run.writtenMs);
  std::printf("finishing after the install ms: %.1f\nfinishing after the update ms: %.1f\n", installFinish, updateFinish);
  std::printf("next click answered ms: %.1f\nclose ended ms: %.1f\n", clickMs, closeMs);
  if (watch == Watch::Sampled) {
    // Under Wine the peak counter is Linux's VmHWM, which the kernel brings up to date only now
    // and then: the larger of it and of the samples.
    const size_t peak = std::max(sampledPeak, static_cast<size_t>(last.PeakWorkingSetSize));
    std::printf("idle working set MB: %.1f\npeak working set MB: %.1f\n", Megabytes(idle.WorkingSetSize), Megabytes(peak));
    std::printf("sampled peak MB: after the install %.1f, after the update %.1f, after the second %.1f\n",
                Megabytes(installPeak), Megabytes(updatePeak), Megabytes(sampledPeak));
  }
  return true;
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
  server.Route(kPackagePath, vqtest::Response::Ok(package));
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
  size_t unused = 0;
  if (InstallOnce(s, static_cast<long long>(package.size()), false, Watch::Timed, unused).ms < 0 ||
      FinishedAfter(NowMs(), Watch::Timed, nullptr, unused) < 0)
    return 1;
  HWND progress = ChildById(s.page, 107);
  // 32 KB every 20 ms: about 1.6 MB/s, so a 20 MB package takes some 13 s.
  server.Route(kPackagePath, vqtest::Response::Drip(package, 32 * 1024, 20));
  WaitUntil([] { return false; }, 500);

  auto roundTrip = [&] {
    const double before = NowMs();
    DWORD_PTR answer = 0;
    const BOOL answered = SendMessageTimeoutW(s.main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer);
    return answered ? NowMs() - before : 2000.0;
  };
  std::vector<double> downloading, writing, finishing;
  ClickInstall(s);
  HWND ask = Question(s);
  if (!ask || !Answer(ask, IDOK)) return 1;
  HWND box = nullptr;
  const double start = NowMs();
  while (!(box = SuccessBox(s)) && NowMs() - start < 180000) {
    const double answer = roundTrip();
    // Not timed: where the install is, from the bar (full once the last chunk is in).
    (Send(progress, PBM_GETPOS) >= 100 ? writing : downloading).push_back(answer);
    WaitUntil([] { return false; }, 10);
  }
  const double total = NowMs() - start;
  if (!box || box == HWND(-1) || downloading.empty()) {
    std::fprintf(stderr, "the slow update did not succeed\n");
    return 1;
  }
  Answer(box, IDOK);
  const std::wstring record = RecordPath();
  while (GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES && NowMs() - start < 240000) {
    finishing.push_back(roundTrip());
    WaitUntil([] { return false; }, 10);
  }
  PostMessageW(s.main, WM_CLOSE, 0, 0);
  s.program.WaitForExit();
  server.Stop();
  auto worst = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
  std::printf("drip update: %.1f s; %zu round trips while downloading (median %.2f ms, worst %.1f ms), "
              "%zu while writing (worst %.1f ms), %zu during the finishing step (worst %.1f ms)\n",
              total / 1000, downloading.size(), bench::Median(downloading), worst(downloading), writing.size(),
              worst(writing), finishing.size(), worst(finishing));
  std::printf("drip worst while downloading ms: %.1f\n", worst(downloading));
  std::printf("drip worst while finishing ms: %.1f\n", std::max(worst(writing), worst(finishing)));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetProcessDPIAware();
  UseWineWithoutWindowManager();
  std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"cycle" && (argc == 7 || (argc == 8 && std::wstring(argv[7]) == L"sampled"))) {
    if (InstallDemoVersion(kEntry).empty()) return 1;
    return RunCycle(WindowsPathFromUnix(argv[2]), WindowsPathFromUnix(argv[3]), WindowsPathFromUnix(argv[4]),
                    WindowsPathFromUnix(argv[5]), std::wcstoul(argv[6], nullptr, 10),
                    argc == 8 ? Watch::Sampled : Watch::Timed)
               ? 0
               : 1;
  }
  if (mode == L"plugins" && argc == 2) {
    std::printf("%s\n", bench::Narrow(TargetPlugins()).c_str());
    return 0;
  }
  if (mode == L"drip" && argc == 4) {
    if (InstallDemoVersion(kEntry).empty()) return 1;
    return RunDrip(WindowsPathFromUnix(argv[2]), WindowsPathFromUnix(argv[3]));
  }
  std::fprintf(stderr, "usage: install-probe cycle PROGRAM FIRST NEXT SERVED FILES [sampled]\n"
                       "       install-probe plugins\n"
                       "       install-probe drip PROGRAM PACKAGE\n");
  return 2;
}
