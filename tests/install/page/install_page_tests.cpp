// The install page in-process, from a click on the install button to the message the user sees:
// the download from a scripted server on 127.0.0.1, the extraction into the Plugins folder, the
// temporary package file, and the page back at idle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <gdiplus.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "base/handles.h"
#include "driver/box_answerer.h"
#include "base/text.h"
#include "install/archive/file_steps.h"
#include "install/install_page.h"
#include "install/install_package.h"
#include "install/package_download.h"
#include "install/folder_snapshot.h"
#include "install/zip_builder.h"
#include "support/download_host.h"
#include "support/http_server.h"
#include "settings.h"
#include "support/kit_environment.h"
#include "ui/download.h"
#include "ui/drawn.h"
#include "ui/form.h"

namespace fs = std::filesystem;
using vqtest::Response;

namespace {

constexpr char kPackagePath[] = "/khd/vorlin_yun_quillo_toolbar.rbz";

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new vqtest::KitEnvironment);

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

template <typename Done>
bool PumpUntil(Done done, DWORD timeoutMs) {
  DWORD end = GetTickCount() + timeoutMs;
  while (!done()) {
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    Pump();
  }
  return true;
}


vqtest::ServerOptions OnDownloadPort() {
  vqtest::ServerOptions options;
  options.port = vqtest::LocalDownloadPort();
  options.maxStallMs = 2000;  // a stalled reply ends with the connection, well before the page's own limit
  return options;
}

HWND PageList(HWND page) { return GetDlgItem(page, 110); }
HWND PageProgress(HWND page) { return GetDlgItem(page, 107); }
std::wstring PageStatus(HWND page) {
  for (const auto& drawn : ui::FormFromWindow(page)->drawn)
    if (drawn->id == 104) return drawn->caption;
  return L"<no Label1>";
}

void SetRegistryVersion(const std::wstring& entry, const std::wstring& installDir) {
  HKEY key = nullptr;
  std::wstring path = L"SOFTWARE\\SketchUp\\" + entry + L"\\InstallLocation";
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  base::UniqueKey owned(key);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(installDir.c_str()),
                 static_cast<DWORD>((installDir.size() + 1) * sizeof(wchar_t)));
}

std::string GoodPackage() {
  using ziptest::ZipEntry;
  return ziptest::BuildZip({
      ZipEntry{"vorlin_yun_quillo_toolbar/", ""},
      ZipEntry{"vorlin_yun_quillo_toolbar/core/main.rb", "puts 'VorlinQuillo'\n"},
      ZipEntry{"vorlin_yun_quillo_toolbar.rb", "require 'vorlin_yun_quillo_toolbar/core/main'\n"},
  });
}

// Each message box created on this thread, with the download flag as it read when the box was
// created and when it was destroyed, seen by a CBT hook: the box's own loop runs the page's
// thread meanwhile, so no poll from outside the box can order the two.
class BoxFlagWatch {
 public:
  struct Box {
    HWND window = nullptr;
    std::wstring caption;  // read as the box goes
    bool inProgressWhenShown = false;
    bool inProgressWhenClosed = false;
  };
  BoxFlagWatch() : hook_(SetWindowsHookExW(WH_CBT, OnCbt, nullptr, GetCurrentThreadId())) { watching_ = this; }
  ~BoxFlagWatch() {
    if (hook_) UnhookWindowsHookEx(hook_);
    watching_ = nullptr;
  }
  BoxFlagWatch(const BoxFlagWatch&) = delete;
  BoxFlagWatch& operator=(const BoxFlagWatch&) = delete;
  bool Hooked() const { return hook_ != nullptr; }
  const std::vector<Box>& Boxes() const { return boxes_; }

 private:
  static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
    HWND window = reinterpret_cast<HWND>(wParam);
    wchar_t className[16] = {};
    if (watching_ && (code == HCBT_CREATEWND || code == HCBT_DESTROYWND) &&
        GetClassNameW(window, className, 16) && std::wstring(className) == L"#32770") {
      if (code == HCBT_CREATEWND) {
        watching_->boxes_.push_back({window, L"", DownloadInProgress(), false});
      } else {
        for (Box& box : watching_->boxes_) {
          if (box.window != window) continue;
          wchar_t caption[64] = {};
          GetWindowTextW(window, caption, 64);
          box.caption = caption;
          box.inProgressWhenClosed = DownloadInProgress();
        }
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static BoxFlagWatch* watching_;
  HHOOK hook_;
  std::vector<Box> boxes_;
};
BoxFlagWatch* BoxFlagWatch::watching_ = nullptr;

class InstallPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / "install-page";
    fs::remove_all(root_);
    fs::create_directories(root_ / "Program" / "SketchUp 2021");
    fs::create_directories(root_ / "Program" / "SketchUp 2022");
    fs::create_directories(root_ / "AppData");
    fs::create_directories(root_ / "ProgramData");
    _putenv_s("APPDATA", (root_ / "AppData").string().c_str());
    _putenv_s("ALLUSERSPROFILE", (root_ / "ProgramData").string().c_str());
    SetRegistryVersion(L"SketchUp 2021", (root_ / "Program" / "SketchUp 2021").wstring() + L"\\");
    SetRegistryVersion(L"SketchUp 2022", (root_ / "Program" / "SketchUp 2022").wstring() + L"\\");
    DeleteFileW(TempPackagePath().c_str());

    ui::FormSpec design;
    design.name = L"Host";
    design.width = 430;
    design.height = 320;
    design.style = WS_POPUP;
    host_ = ui::CreateForm(design);
    ASSERT_NE(host_, nullptr);
    page_ = CreateInstallPage(host_->hwnd);
    ASSERT_NE(page_, nullptr);
    ShowWindow(host_->hwnd, SW_SHOW);
    ASSERT_TRUE(PumpUntil([this] { return SendMessageW(PageList(page_), LB_GETCOUNT, 0, 0) > 0; }, 5000));
    ASSERT_NE(vqtest::LocalDownloadPort(), 0)
        << "the page downloads from a host that is not this machine; build with a local VQ_DOWNLOAD_HOST";
    ASSERT_TRUE(server_.Start()) << "the download port " << vqtest::LocalDownloadPort() << " is taken";
  }
  void TearDown() override {
    PumpUntil([] { return !DownloadInProgress(); }, 10000);
    StopFinishing();
    if (host_) DestroyWindow(host_->hwnd);
    server_.Stop();
    fs::remove_all(root_);
  }

  std::wstring Plugins(const char* version = "SketchUp 2021") {
    return (root_ / "AppData" / "SketchUp" / version / "SketchUp" / "Plugins").wstring();
  }
  void ClickInstall() { PostMessageW(page_, WM_COMMAND, 109, 0); }
  // Clicks install and waits for the page to say something and return to idle.
  driver::SeenBox InstallAndWait(size_t boxesBefore = 0) {
    ClickInstall();
    // The flag goes clear on the page's thread after the page's last update of the install.
    EXPECT_TRUE(PumpUntil([&] { return answerer_.Count() > boxesBefore && !DownloadInProgress(); }, 20000));
    auto seen = answerer_.Seen();
    if (seen.empty()) return {};
    if (seen.back().text == L"安装成功！") {
      EXPECT_TRUE(PumpUntil([&] { return FinishingEnded(); }, 20000)) << "the finishing step never ended";
    }
    return seen.back();
  }
  // An update's finishing step goes on after the box: its record and its lock go last.
  bool FinishingEnded() {
    for (const wchar_t* name : {L"\\vorlin_yun_quillo_toolbar.vq-journal", L"\\vorlin_yun_quillo_toolbar.vq-lock"})
      if (GetFileAttributesW((Plugins() + name).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    return true;
  }
  void ExpectIdle() {
    EXPECT_FALSE(DownloadInProgress());
    EXPECT_FALSE(IsWindowVisible(PageProgress(page_)));
    EXPECT_EQ(PageStatus(page_), L"");
  }
  // An earlier install whose files must survive every failed update byte for byte.
  void PlantEarlierInstall() {
    ziptest::CreateFolders(Plugins() + L"\\vorlin_yun_quillo_toolbar");
    ziptest::WriteBytes(Plugins() + L"\\vorlin_yun_quillo_toolbar.rb", "old loader");
    ziptest::WriteBytes(Plugins() + L"\\vorlin_yun_quillo_toolbar\\old.rb", "old code");
  }
  bool TempFileExists() { return GetFileAttributesW(TempPackagePath().c_str()) != INVALID_FILE_ATTRIBUTES; }

  fs::path root_;
  ui::Form* host_ = nullptr;
  HWND page_ = nullptr;
  vqtest::HttpServer server_{OnDownloadPort()};
  driver::BoxAnswerer answerer_{GetCurrentProcessId()};
};

TEST_F(InstallPageTest, InstallsIntoAVersionWhoseDataFolderDoesNotExistYet) {
  server_.Route(kPackagePath, vqtest::Response::Ok(GoodPackage()));
  driver::SeenBox box = InstallAndWait();
  EXPECT_EQ(box.caption, L"VorlinQuillo安装器");
  EXPECT_EQ(box.text, L"安装成功！");
  EXPECT_EQ(ziptest::ReadBytes(Plugins() + L"\\vorlin_yun_quillo_toolbar.rb"),
            "require 'vorlin_yun_quillo_toolbar/core/main'\n");
  EXPECT_EQ(ziptest::ReadBytes(Plugins() + L"\\vorlin_yun_quillo_toolbar\\core\\main.rb"), "puts 'VorlinQuillo'\n");
  EXPECT_FALSE(TempFileExists());
  ExpectIdle();
  // The request went out as the download server expects it.
  ASSERT_EQ(server_.Requests().size(), 1u);
  const vqtest::RecordedRequest request = server_.Requests()[0];
  EXPECT_EQ(request.requestLine, std::string("GET ") + kPackagePath + " HTTP/1.1");
  ASSERT_NE(request.Header("User-Agent"), nullptr);
  EXPECT_EQ(*request.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
  EXPECT_EQ(request.Header("Range"), nullptr);
}

// Every way the server can answer, with what the user is told and what becomes of the Plugins folder.
TEST_F(InstallPageTest, ServerAnswersAndWhatTheUserSees) {
  const std::string good = GoodPackage();
  std::string bigHeader(5000, 'x');
  Response resetBeforeHead;
  resetBeforeHead.sendHead = false;
  resetBeforeHead.ending = Response::Ending::Reset;
  Response bytesWithoutHead;
  bytesWithoutHead.sendHead = false;
  bytesWithoutHead.body = good.substr(0, 100);
  const std::wstring serverError = L"下载服务器未能提供插件安装包，请稍后重试。\r\n\r\n";
  const std::wstring cut = L"下载中断，安装包未能完整下载，请检查网络后重试。\r\n\r\nHTTP/1.1 200 OK\r\n";
  const std::wstring unreachable = L"无法连接下载服务器，请检查网络连接后重试。";
  const std::wstring found = L"\r\n\r\nHTTP/1.1 302 Found\r\n";
  const std::wstring redirecting = L"下载服务器不断重定向，未能提供插件安装包，请稍后重试。\r\n\r\nHTTP/1.1 30";
  const std::wstring compressed =
      L"下载服务器以本工具无法接受的压缩方式（gzip）发送了安装包，请联系插件提供方。\r\n\r\nHTTP/1.1 200 OK\r\n";
  // Chains of redirects from the package's address: /<name>/1 on to /<name>/<redirects>, the package.
  const auto chain = [&](const std::string& name, int redirects) {
    for (int i = 1; i < redirects; ++i)
      server_.Route("/" + name + "/" + std::to_string(i), Response::Redirect("/" + name + "/" + std::to_string(i + 1)));
    server_.Route("/" + name + "/" + std::to_string(redirects), Response::Ok(good));
    return Response::Redirect("/" + name + "/1", 307);
  };
  server_.Route("/moved/package.rbz", Response::Ok(good));
  vqtest::HttpServer other;
  ASSERT_TRUE(other.Start());
  other.Route("/loop", Response::Redirect(std::string("http://") + base::ToAnsiLossy(settings::kDownloadHost) + kPackagePath));
  const std::wstring otherLoop = other.Url("/loop");
  vqtest::HttpServer gone;
  ASSERT_TRUE(gone.Start());
  const std::wstring refused = gone.Url(kPackagePath);
  gone.Stop();
  // Speaks no TLS: a handshake is bytes that are no request, dropped at once.
  vqtest::ServerOptions quick;
  quick.ioTimeoutMs = 500;
  vqtest::HttpServer plain(quick);
  ASSERT_TRUE(plain.Start());
  const std::string https = "https://127.0.0.1:" + std::to_string(plain.Port()) + kPackagePath;
  struct Case {
    const char* name;
    Response response;
    bool installs;
    std::wstring textStart;  // of the failure box; empty for success
  } cases[] = {
      {"200 without Content-Length", Response::OkWithoutLength(good), true, {}},
      {"chunked", Response::Chunked(good, 100), true, {}},
      {"slow drip", Response::Drip(good, 64, 5), true, {}},
      {"header block over 4095 bytes", Response::Ok(good).WithHeader("X-Padding", bigHeader), true, {}},
      {"404 page", Response::Status(404, "Not Found", "<html>missing</html>"), false,
       serverError + L"HTTP/1.1 404 Not Found\r\n"},
      {"500 page", Response::Status(500, "Internal Server Error", "<html>oops</html>"), false,
       serverError + L"HTTP/1.1 500 Internal Server Error\r\n"},
      // The server answered, though its header block does not fit the buffer: its status line says so.
      {"404 with a header block over 4095 bytes",
       Response::Status(404, "Not Found", "<html>missing</html>").WithHeader("X-Padding", bigHeader), false,
       serverError + L"HTTP/1.1 404 Not Found"},
      {"200 with an HTML page", Response::Ok("<html>not a zip</html>", "text/html"), false,
       L"下载的安装包不完整或已损坏，请重试。\r\n\r\nHTTP/1.1 200 OK\r\n"},
      {"body shorter than its length", Response::ShortBody(good.substr(0, good.size() / 2), good.size()), false, cut},
      // Every byte of a sound archive, but fewer than announced: the length alone tells.
      {"whole archive short of its length", Response::ShortBody(good, good.size() + 100), false, cut},
      {"reset in the middle", Response::ResetAfter(good, good.size() / 2), false, cut},
      {"stall in the middle", Response::StallAfter(good, good.size() / 2), false, cut},
      {"reset before the status line", resetBeforeHead, false, unreachable},
      {"bytes without a status line", bytesWithoutHead, false, unreachable},
      {"a 308", Response::Redirect("/moved/package.rbz", 308), true, {}},
      {"a chain of redirects as long as the limit", chain("inside", ui::kMaxRedirects), true, {}},
      {"a chain of redirects one longer", chain("beyond", ui::kMaxRedirects + 1), false, redirecting},
      {"a redirect to itself", Response::Redirect(kPackagePath), false, redirecting},
      {"redirects between two ports", Response::Redirect(std::string(otherLoop.begin(), otherLoop.end())), false,
       redirecting},
      {"a redirect to a port that refuses", Response::Redirect(std::string(refused.begin(), refused.end())), false,
       L"下载服务器拒绝连接，请稍后重试。" + found},
      {"a redirect to a name that does not resolve", Response::Redirect("http://no-such-host.invalid/p.rbz"), false,
       L"找不到下载服务器，请检查网络连接后重试。" + found},
      {"a redirect to https without TLS", Response::Redirect(https), false,
       L"无法与下载服务器建立安全连接，已停止下载。" + found},
      {"gzip with its length", Response::Gzip(good), false, compressed},
      {"gzip, chunked", Response::Chunked(vqtest::GzipEncoded(good), 100).WithHeader("Content-Encoding", "gzip"), false,
       compressed},
  };
  size_t boxes = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ziptest::RemoveTree(Plugins());
    PlantEarlierInstall();
    auto before = ziptest::TakeSnapshot(Plugins());
    server_.Route(kPackagePath, c.response);
    answerer_.AnswerNextWith(IDOK);  // the overwrite question
    ClickInstall();
    ASSERT_TRUE(PumpUntil([&] { return answerer_.Count() >= boxes + 2 && !DownloadInProgress(); }, 20000));
    auto seen = answerer_.Seen();
    boxes = seen.size();
    EXPECT_EQ(seen[boxes - 2].text, L"检测到当前版本已安装VorlinQuillo安装器，需要覆盖安装吗？");
    const driver::SeenBox& box = seen.back();
    if (c.installs) {
      EXPECT_EQ(box.text, L"安装成功！");
      ASSERT_TRUE(PumpUntil([&] { return FinishingEnded(); }, 20000)) << "the finishing step never ended";
      EXPECT_EQ(ziptest::ReadBytes(Plugins() + L"\\vorlin_yun_quillo_toolbar\\core\\main.rb"), "puts 'VorlinQuillo'\n");
      EXPECT_FALSE(TempFileExists());
    } else {
      EXPECT_EQ(box.caption, L"安装失败！");
      EXPECT_EQ(box.text.rfind(c.textStart, 0), 0u) << std::string(box.text.begin(), box.text.end());
      if (c.textStart == unreachable) {
        EXPECT_EQ(box.text, unreachable);
      }
      EXPECT_EQ(ziptest::TakeSnapshot(Plugins()), before);
      EXPECT_FALSE(TempFileExists()) << "the temporary package file goes with every failed install";
    }
    ExpectIdle();
  }
}

// Puts the product's limit and writer back however a test ends.
struct DownloadSeams {
  ~DownloadSeams() {
    SetUnannouncedDownloadLimit(kUnannouncedDownloadLimit);
    SetTempFileWriter(nullptr);
  }
};

// A disk that takes the first 8 KB and then fails every write with failingError.
DWORD failingError = 0;
std::atomic<uint64_t> writtenToDisk{0};
BOOL WINAPI FillingDisk(HANDLE file, LPCVOID data, DWORD length, LPDWORD written, LPOVERLAPPED overlapped) {
  if (writtenToDisk + length > 8192) {
    *written = 0;
    SetLastError(failingError);
    return FALSE;
  }
  writtenToDisk += length;
  return WriteFile(file, data, length, written, overlapped);
}

// Counts what goes into the temporary package file, write by write.
std::atomic<uint64_t> countedBytes{0};
std::atomic<size_t> countedWrites{0};
std::atomic<DWORD> largestWrite{0};
BOOL WINAPI CountingWriter(HANDLE file, LPCVOID data, DWORD length, LPDWORD written, LPOVERLAPPED overlapped) {
  ++countedWrites;
  if (length > largestWrite) largestWrite = length;
  const BOOL ok = WriteFile(file, data, length, written, overlapped);
  countedBytes += *written;
  return ok;
}

// The package comes in reads of kPackageReadBytes, one write each, and the bar's positions never
// hold the download up: once the bar shows, the page's thread takes no message until the whole
// package is in the file, and then it shows where the download ended.
TEST_F(InstallPageTest, TheDownloadNeverWaitsForTheProgressBar) {
  DownloadSeams restore;
  countedBytes = 0, countedWrites = 0, largestWrite = 0;
  SetTempFileWriter(CountingWriter);
  std::string padding(300000, '\0');
  for (size_t i = 0; i < padding.size(); ++i) padding[i] = static_cast<char>((i * 131 + i / 977) % 251);
  const std::string package = ziptest::BuildZip({
      ziptest::ZipEntry{"vorlin_yun_quillo_toolbar/", ""},
      ziptest::File("vorlin_yun_quillo_toolbar/large.bin", padding, false),
      ziptest::ZipEntry{"vorlin_yun_quillo_toolbar.rb", "require 'vorlin_yun_quillo_toolbar/large'\n"},
  });
  // Steps far smaller than a read: each percentage comes in a read of its own.
  server_.Route(kPackagePath, Response::Drip(package, 16384, 20));
  ClickInstall();
  ASSERT_TRUE(PumpUntil([this] { return IsWindowVisible(PageProgress(page_)) != FALSE; }, 10000));

  const DWORD end = GetTickCount() + 20000;
  while (countedBytes < package.size() && static_cast<LONG>(end - GetTickCount()) > 0) Sleep(5);
  EXPECT_EQ(countedBytes, package.size()) << "the download waited for the page's thread";
  EXPECT_EQ(countedWrites, (package.size() + kPackageReadBytes - 1) / kPackageReadBytes);
  EXPECT_EQ(largestWrite, kPackageReadBytes);

  ASSERT_TRUE(PumpUntil([&] { return answerer_.Count() >= 1 && !DownloadInProgress(); }, 20000));
  EXPECT_EQ(answerer_.Seen().back().text, L"安装成功！");
  EXPECT_EQ(SendMessageW(PageProgress(page_), PBM_GETPOS, 0, 0), 100);
  ExpectIdle();
}

// An update swaps in the plug-in's folder; the earlier copy goes on a thread of its own that
// nobody waits for, and soon only the new version is there, with the file the package does not
// name carried over, and no copy or record of the install's own.
TEST_F(InstallPageTest, AnUpdateSoonLeavesOnlyTheNewVersion) {
  PlantEarlierInstall();
  server_.Route(kPackagePath, vqtest::Response::Ok(GoodPackage()));
  answerer_.AnswerNextWith(IDOK);  // the overwrite question
  EXPECT_EQ(InstallAndWait(1).text, L"安装成功！");
  ExpectIdle();
  const std::vector<std::wstring> expected{L"vorlin_yun_quillo_toolbar", L"vorlin_yun_quillo_toolbar.rb",
                                           L"vorlin_yun_quillo_toolbar\\core", L"vorlin_yun_quillo_toolbar\\core\\main.rb",
                                           L"vorlin_yun_quillo_toolbar\\old.rb"};
  std::vector<std::wstring> paths;
  PumpUntil(
      [&] {
        paths.clear();
        for (const ziptest::SnapshotItem& item : ziptest::TakeSnapshot(Plugins())) paths.push_back(item.path);
        return paths == expected;
      },
      30000);
  EXPECT_EQ(paths, expected);
}

// A body without a length that never ends stops at the limit with its sentence, and what came is
// not kept.
TEST_F(InstallPageTest, AnEndlessBodyStopsAtTheLimitAndIsNotKept) {
  DownloadSeams restore;
  SetUnannouncedDownloadLimit(uint64_t{1} << 20);  // 512 MiB would take a while to reach here
  server_.Route(kPackagePath, Response::Endless(std::string(64 * 1024, 'x')));
  PlantEarlierInstall();
  const auto before = ziptest::TakeSnapshot(Plugins());
  answerer_.AnswerNextWith(IDOK);  // the overwrite question
  ClickInstall();
  ASSERT_TRUE(PumpUntil([&] { return answerer_.Count() >= 2 && !DownloadInProgress(); }, 20000))
      << "the download did not stop";
  const driver::SeenBox box = answerer_.Seen().back();
  EXPECT_EQ(box.caption, L"安装失败！");
  EXPECT_EQ(box.text.rfind(L"下载的文件过大，不是有效的插件安装包，已停止下载。\r\n\r\nHTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(ziptest::TakeSnapshot(Plugins()), before);
  EXPECT_FALSE(TempFileExists());
  ExpectIdle();
}

// A temporary file that stops taking the package: the disk is full, or the write is refused.
TEST_F(InstallPageTest, AWriteThatFailsEndsTheDownloadWithItsSentence) {
  DownloadSeams restore;
  SetTempFileWriter(FillingDisk);
  const std::string package = GoodPackage() + std::string(20000, '\0');  // more than the disk takes
  const std::wstring temp = TempPackagePath();
  struct Case {
    DWORD error;
    std::wstring sentence;
  } cases[] = {
      {ERROR_DISK_FULL, L"磁盘空间不足，无法保存下载的安装包，请清理磁盘后重试。"},
      {ERROR_ACCESS_DENIED, L"无法写入下载的安装包：" + temp},
  };
  size_t boxes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    failingError = c.error;
    writtenToDisk = 0;
    server_.Route(kPackagePath, Response::Ok(package));
    const driver::SeenBox box = InstallAndWait(boxes);
    boxes = answerer_.Count();
    EXPECT_EQ(box.caption, L"安装失败！");
    EXPECT_EQ(box.text.rfind(c.sentence + L"\r\n\r\nHTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_TRUE(ziptest::TakeSnapshot(Plugins()).empty());
    EXPECT_FALSE(TempFileExists());
    ExpectIdle();
  }
}

// The install button refuses until the user has closed the install's last box, success or failure.
TEST_F(InstallPageTest, DownloadStaysInProgressUntilTheLastBoxIsClosed) {
  const struct {
    const char* name;
    Response response;
    const wchar_t* caption;
  } cases[] = {
      {"installed", Response::Ok(GoodPackage()), L"VorlinQuillo安装器"},
      {"server error", Response::Status(404, "Not Found", "<html>missing</html>"), L"安装失败！"},
  };
  size_t boxes = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Route(kPackagePath, c.response);
    BoxFlagWatch watch;
    ASSERT_TRUE(watch.Hooked());
    InstallAndWait(boxes);  // after the first case the overwrite question comes first
    boxes = answerer_.Count();
    ASSERT_FALSE(watch.Boxes().empty());
    const BoxFlagWatch::Box& last = watch.Boxes().back();
    EXPECT_EQ(last.caption, c.caption);
    EXPECT_TRUE(last.inProgressWhenShown);
    EXPECT_TRUE(last.inProgressWhenClosed);
    ExpectIdle();
  }
}

// Without the variable its Plugins folder is built from, the install names the variable and
// makes nothing at the root of the current drive.
TEST_F(InstallPageTest, AMissingVariableFailsTheInstallAndMakesNothingAtTheDriveRoot) {
  wchar_t previous[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(root_.wstring().c_str()));  // on C:, whatever happens
  const fs::path driveRoot = root_.root_path() / "SketchUp";
  ASSERT_FALSE(fs::exists(driveRoot));
  server_.Route(kPackagePath, Response::Ok(GoodPackage()));
  _putenv_s("APPDATA", "");
  _putenv_s("ALLUSERSPROFILE", "");
  const driver::SeenBox box = InstallAndWait();
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(box.caption, L"安装失败！");
  EXPECT_EQ(box.text.rfind(L"无法确定插件目录：环境变量 APPDATA 未设置。请检查系统设置后重试。", 0), 0u);
  EXPECT_FALSE(fs::exists(driveRoot));
  EXPECT_FALSE(TempFileExists());
  ExpectIdle();
  fs::remove_all(driveRoot);
}

// Memory that runs out among the install's moves: the install is undone and the user told.
TEST_F(InstallPageTest, MemoryRunningOutInTheMiddleUndoesTheInstallAndSaysSo) {
  PlantEarlierInstall();
  const auto before = ziptest::TakeSnapshot(Plugins());
  server_.Route(kPackagePath, vqtest::Response::Ok(GoodPackage()));
  fileStepFault = [](FileStep step, const std::string& path) -> DWORD {
    if (step == FileStep::kOpenToMove && path.size() > 3 && path.compare(path.size() - 3, 3, ".rb") == 0)
      throw std::bad_alloc();
    return 0;
  };
  answerer_.AnswerNextWith(IDOK);  // the overwrite question
  driver::SeenBox box = InstallAndWait(1);
  fileStepFault = nullptr;
  EXPECT_EQ(box.caption, L"安装失败！");
  EXPECT_EQ(box.text.rfind(L"内存不足，本次安装已撤销，请关闭其他程序后重试。", 0), 0u);
  EXPECT_EQ(ziptest::TakeSnapshot(Plugins()), before);
  ExpectIdle();
}

TEST_F(InstallPageTest, UnreachableServerIsSaidPlainlyNotWithEarlierHeaders) {
  server_.Route(kPackagePath, vqtest::Response::Status(404, "Not Found", "<html>missing</html>"));
  EXPECT_EQ(InstallAndWait().caption, L"安装失败！");
  // Nothing listens on the next address: the headers of the 404 must not be shown again.
  server_.Stop();
  driver::SeenBox box = InstallAndWait(1);
  EXPECT_EQ(box.caption, L"安装失败！");
  EXPECT_EQ(box.text, L"下载服务器拒绝连接，请稍后重试。");
  EXPECT_TRUE(ziptest::TakeSnapshot(Plugins()).empty());
  ExpectIdle();
}

TEST_F(InstallPageTest, RefusalsComeInOrderAndChangeNothing) {
  // A download under way refuses before anything else.
  server_.Route(kPackagePath, vqtest::Response::StallAfter(GoodPackage(), 10));
  ClickInstall();
  ASSERT_TRUE(PumpUntil([] { return DownloadInProgress(); }, 5000));
  EXPECT_TRUE(PumpUntil([this] { return IsWindowVisible(PageProgress(page_)) != FALSE; }, 5000));
  EXPECT_EQ(PageStatus(page_), L"正在下载。。。");
  ClickInstall();
  ASSERT_TRUE(PumpUntil([&] { return answerer_.Count() >= 1; }, 5000));
  EXPECT_EQ(answerer_.Seen()[0].text, L"正在下载文件，请等待操作完成！");
  ASSERT_TRUE(PumpUntil([&] { return answerer_.Count() >= 2 && !DownloadInProgress(); }, 20000));
  EXPECT_EQ(answerer_.Seen()[1].caption, L"安装失败！");

  // No selection.
  SendMessageW(PageList(page_), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(InstallAndWait(2).text, L"请选择要操作的草图版本！");
  // Cancel to the overwrite question: no temporary file, the flag stays clear.
  SendMessageW(PageList(page_), LB_SETCURSEL, 0, 0);
  PlantEarlierInstall();
  DeleteFileW(TempPackagePath().c_str());
  answerer_.AnswerNextWith(IDCANCEL);
  EXPECT_EQ(InstallAndWait(3).text, L"检测到当前版本已安装VorlinQuillo安装器，需要覆盖安装吗？");
  EXPECT_FALSE(TempFileExists());
  EXPECT_EQ(server_.Requests().size(), 1u);
  // An empty list.
  SendMessageW(PageList(page_), LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(InstallAndWait(4).text, L"未检测到已安装的草图大师，请先安装草图大师！");
  ExpectIdle();
}

TEST_F(InstallPageTest, InstallsIntoTheVersionSelectedWhenTheDownloadEnds) {
  server_.Route(kPackagePath, vqtest::Response::Drip(GoodPackage(), 16, 20));
  SendMessageW(PageList(page_), LB_SETCURSEL, 0, 0);
  ClickInstall();
  ASSERT_TRUE(PumpUntil([] { return DownloadInProgress(); }, 5000));
  SendMessageW(PageList(page_), LB_SETCURSEL, 1, 0);
  ASSERT_TRUE(PumpUntil([&] { return answerer_.Count() >= 1 && !DownloadInProgress(); }, 20000));
  EXPECT_EQ(answerer_.Seen()[0].text, L"安装成功！");
  EXPECT_TRUE(ziptest::TakeSnapshot(Plugins("SketchUp 2021")).empty());
  EXPECT_FALSE(ziptest::TakeSnapshot(Plugins("SketchUp 2022")).empty());
}

TEST_F(InstallPageTest, LaunchNeedsTheProgramFile) {
  PostMessageW(page_, WM_COMMAND, 105, 0);
  ASSERT_TRUE(PumpUntil([&] { return answerer_.Count() >= 1; }, 5000));
  EXPECT_EQ(answerer_.Seen()[0].text, L"未检测到草图大师程序，请手动运行！");
}

TEST_F(InstallPageTest, SwitchListsPerUserThenAllUsersThenPerUserAgain) {
  fs::create_directories(root_ / "AppData" / "SketchUp" / "SketchUp 2019");
  fs::create_directories(root_ / "ProgramData" / "SketchUp" / "SketchUp 2017");
  auto items = [this] {
    std::vector<std::wstring> texts;
    HWND list = PageList(page_);
    for (LRESULT i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
      wchar_t text[256] = {};
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      texts.push_back(text);
    }
    return texts;
  };
  NMHDR click{nullptr, 102, 0};
  const std::vector<std::wstring> perUser{L"SketchUp 2019"}, allUsers{L"SketchUp 2017"};
  for (const auto* expected : {&perUser, &allUsers, &perUser}) {
    SendMessageW(page_, WM_NOTIFY, 102, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(items(), *expected);
  }
}

}  // namespace
