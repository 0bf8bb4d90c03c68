// The install page of the real program, driven from outside as a person uses it: installs from a
// scripted server on the program's download port into a stand-in SketchUp installation, the
// overwrite question, every refusal of the install button in its order, a failed download, the
// launch button and the switch of the listing. Also takes the pictures of the page for the docs.
#include <windows.h>
#include <commctrl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>

#include "base/handles.h"
#include "base/text.h"
#include "driver/driver.h"
#include "install/archive/install_journal.h"
#include "install/folder_snapshot.h"
#include "install/zip_builder.h"
#include "settings.h"
#include "support/download_host.h"
#include "support/http_server.h"
#include "ui/download.h"

namespace driver {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const wchar_t kTitle[] = L"VorlinQuillo安装器";
const wchar_t kMainClass[] = L"VorlinQuillo安装器_Form1";
const wchar_t kPageClass[] = L"VorlinQuillo安装器_Form2";
constexpr char kPackagePath[] = "/khd/vorlin_yun_quillo_toolbar.rbz";
constexpr int kTabsId = 102, kStatusBarId = 103;
constexpr int kSwitchId = 102, kStatusLabelId = 104, kLaunchId = 105, kProgressId = 107, kFrameId = 108,
              kInstallId = 109, kListId = 110;
constexpr int kMaintenanceListId = 105;

const wchar_t kSucceeded[] = L"安装成功！";
const wchar_t kFailedCaption[] = L"安装失败！";
const wchar_t kOverwrite[] = L"检测到当前版本已安装VorlinQuillo安装器，需要覆盖安装吗？";
const wchar_t kDownloading[] = L"正在下载文件，请等待操作完成！";
const wchar_t kNoVersions[] = L"未检测到已安装的草图大师，请先安装草图大师！";
const wchar_t kNoSelection[] = L"请选择要操作的草图版本！";
const wchar_t kSketchUpRunning[] = L"检测到草图大师正在运行，请先退出草图大师后再点此按钮！";
const wchar_t kNoProgram[] = L"未检测到草图大师程序，请手动运行！";
const wchar_t kUnreachable[] = L"无法连接下载服务器，请检查网络连接后重试。";
const wchar_t kCut[] = L"下载中断，安装包未能完整下载，请检查网络后重试。\r\n\r\nHTTP/1.1 200 OK\r\n";
const wchar_t kInstalling[] = L"开始安装。。。";
constexpr int kMaintenanceUninstallId = 102;


std::wstring TempFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, path);
  return path;
}
// The program inherits the driver's environment, so its temporary folder is this one.
std::wstring TempPackageFile() { return TempFolder() + L"vorlin_yun_quillo_toolbar.tmp"; }

// The automatic choice of Plugins folder: a login name outside ASCII takes the all-users one.
DataRoot AutomaticRoot() {
  wchar_t name[256] = {};
  DWORD size = 256;
  GetUserNameW(name, &size);
  for (const wchar_t* c = name; *c; ++c)
    if (*c > 128) return DataRoot::AllUsers;
  return DataRoot::User;
}

std::wstring StandInSketchUp() {
  std::wstring dir = PathFromEnvironment("VQ_STANDIN_DIR", "VQ_STANDIN_DIR_DEFAULT");
  return dir.empty() ? dir : dir + L"\\SketchUp.exe";
}

std::string Bytes(size_t count, uint32_t seed) {
  std::string bytes(count, '\0');
  for (char& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<char>(seed >> 24);
  }
  return bytes;
}

struct PackageFile {
  const char* entry;      // as stored, with "/"
  const wchar_t* path;    // below the Plugins folder
  std::string data;
  ziptest::DosTime time;
};

// The plug-in as the server hands it out: the loader, its folder, code in a sub-folder and a
// picture; every entry with a time of its own. padding adds a stored file of random bytes, for a
// package that takes a while to drip.
std::vector<PackageFile> PluginFiles(const std::string& version, size_t padding = 0) {
  std::vector<PackageFile> files = {
      {"vorlin_yun_quillo_toolbar.rb", L"vorlin_yun_quillo_toolbar.rb",
       "# " + version + "\nrequire 'vorlin_yun_quillo_toolbar/core/main'\n", {2023, 11, 30, 23, 59, 58}},
      {"vorlin_yun_quillo_toolbar/core/main.rb", L"vorlin_yun_quillo_toolbar\\core\\main.rb",
       "module VorlinQuillo\n  VERSION = '" + version + "'\nend\n", {2022, 2, 28, 8, 1, 2}},
      {"vorlin_yun_quillo_toolbar/images/icon.png", L"vorlin_yun_quillo_toolbar\\images\\icon.png",
       Bytes(3000, 7), {2019, 7, 15, 13, 45, 30}},
  };
  if (padding)
    files.push_back({"vorlin_yun_quillo_toolbar/images/large.png", L"vorlin_yun_quillo_toolbar\\images\\large.png",
                     Bytes(padding, 11), {2020, 1, 1, 0, 0, 0}});
  return files;
}

std::string Package(const std::vector<PackageFile>& files) {
  std::vector<ziptest::ZipEntry> entries;
  entries.push_back({"vorlin_yun_quillo_toolbar/", ""});
  for (const PackageFile& f : files) {
    ziptest::ZipEntry entry{f.entry, f.data};
    entry.time = f.time;
    entry.deflate = f.data.size() < 2000 || f.data.find("module") != std::string::npos;
    entries.push_back(entry);
  }
  return ziptest::BuildZip(entries);
}

// The last-write time that an entry's local DOS time becomes.
FILETIME ExpectedWriteTime(const ziptest::DosTime& t) {
  SYSTEMTIME local{static_cast<WORD>(t.year), static_cast<WORD>(t.month), 0, static_cast<WORD>(t.day),
                   static_cast<WORD>(t.hour), static_cast<WORD>(t.minute), static_cast<WORD>(t.second), 0};
  FILETIME localTime{}, utc{};
  SystemTimeToFileTime(&local, &localTime);
  LocalFileTimeToFileTime(&localTime, &utc);
  return utc;
}

uint64_t Seconds(const FILETIME& t) { return ((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 10000000; }

std::optional<FILETIME> WriteTimeOf(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return data.ftLastWriteTime;
}

std::string Text(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The file to which every start of the stand-in SketchUp.exe appends its line (VQ_STANDIN_STARTS,
// which the program and what it starts inherit from the test): a start without windows ends at
// once, too soon to be caught in a process list on a busy machine.
std::wstring SketchUpStartsFile() { return TempFolder() + L"sketchup-starts.txt"; }

struct SketchUpStart {
  DWORD id = 0, parent = 0;
  std::wstring image;
};

std::vector<SketchUpStart> SketchUpStarts() {
  std::vector<SketchUpStart> starts;
  const std::string text = ReadFileBytes(SketchUpStartsFile()).value_or("");
  size_t from = 0;
  for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SketchUpStart start;
    int imageAt = 0;
    if (std::sscanf(line.c_str(), "%lu %lu %n", &start.id, &start.parent, &imageAt) < 2 || imageAt == 0) continue;
    start.image = base::FromUtf8(line.substr(static_cast<size_t>(imageAt)));
    starts.push_back(start);
  }
  return starts;
}

class InstallPageE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = vqtest::LocalDownloadPort();
    // Skipped, these tests would count as passed without a single install: fail and say why.
    ASSERT_NE(port_, 0) << "the download host " << Text(settings::kDownloadHost)
                        << " is not on this machine; the tests serve the package on 127.0.0.1 (VQ_DOWNLOAD_HOST)";
    standIn_ = StandInSketchUp();
    ASSERT_TRUE(PathExists(standIn_)) << "no stand-in SketchUp.exe at " << Text(standIn_);
    ASSERT_TRUE(RemoveDemoVersions());
    ASSERT_TRUE(RemovePath(TempPackageFile()));
    ASSERT_TRUE(RemovePath(TempFolder() + L"Plugins"));
    ASSERT_TRUE(RemovePath(SketchUpStartsFile()));
    SetEnvironmentVariableW(L"VQ_STANDIN_STARTS", SketchUpStartsFile().c_str());
    vqtest::ServerOptions options;
    options.port = port_;
    server_ = std::make_unique<vqtest::HttpServer>(options);
    // The port is this build's alone, but a test of another build on the machine may hold it a while.
    ASSERT_TRUE(WaitUntil([&] { return server_->Start(); }, kDefaultTimeoutMs, 250)) << "port " << port_ << " is taken";
  }

  // The case ends only when what it started has ended: the program first, then the server it
  // downloads from, so that the next case meets neither.
  void TearDown() override {
    if (program_.IsRunning()) {
      for (HWND box : MessageBoxes(program_.Id())) PostMessageW(box, WM_COMMAND, IDOK, 0);
      PostMessageW(main_, WM_CLOSE, 0, 0);
      EXPECT_EQ(program_.WaitForExit(), std::optional<DWORD>(0));
    }
    EXPECT_TRUE(program_.Kill()) << "the program did not end";
    EXPECT_TRUE(sketchUp_.Kill()) << "the stand-in SketchUp did not end";
    if (server_) server_->Stop();
    RemoveDemoVersions();
    RemovePath(TempPackageFile());
    SetEnvironmentVariableW(L"VQ_STANDIN_STARTS", nullptr);
    RemovePath(SketchUpStartsFile());
  }

  // Starts the program and waits until every page has run its load step: the main window's comes
  // last and puts the date into the last status panel.
  void StartLoaded() {
    program_ = StartProgram(ProgramPath());
    ASSERT_TRUE(program_.Started()) << "cannot start " << Text(ProgramPath());
    main_ = WaitForTopWindow(kMainClass, kTitle, program_.Id());
    ASSERT_NE(main_, nullptr) << "no main window";
    HWND tabs = ChildById(main_, kTabsId), status = ChildById(main_, kStatusBarId);
    ASSERT_TRUE(tabs && status);
    ASSERT_TRUE(WaitUntil([&] { return !StatusPanelText(status, 4).empty(); })) << "the load step never ran";
    page_ = WaitForPage(tabs, kPageClass);
    ASSERT_NE(page_, nullptr) << "no install page";
    tabs_ = tabs;
    list_ = ChildById(page_, kListId);
    progress_ = ChildById(page_, kProgressId);
    install_ = ChildById(page_, kInstallId);
    launch_ = ChildById(page_, kLaunchId);
    switch_ = ChildById(page_, kSwitchId);
    ASSERT_TRUE(list_ && progress_ && install_ && launch_ && switch_);
    ASSERT_TRUE(IsShown(page_));
  }

  // Clicks a control of the program this case started, never one of a program left from before.
  // The Plugins folder of a demo SketchUp 2021 holding an update of the loader that stopped
  // halfway: the earlier loader kept back under ".vq-old" and a record that names the new one by
  // size and CRC. The new loader's state is the caller's. "" when it could not be made.
  std::wstring LoaderUpdateStoppedHalfway(uint64_t size, uint32_t crc) {
    const std::wstring entry = L"SketchUp 2021";
    if (InstallDemoVersion(entry, standIn_).empty()) return {};
    const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);
    InstallPlan journal;
    journal.files = {{"vorlin_yun_quillo_toolbar.rb", true, size, crc}};
    if (!CreateFolders(plugins) ||
        !WriteFileBytes(plugins + L"\\vorlin_yun_quillo_toolbar.rb.vq-old", "earlier loader") ||
        !WriteJournal(*base::ToAnsi(plugins + L"\\"), journal))
      return {};
    return plugins;
  }

  void Click(HWND control) {
    ASSERT_EQ(ProcessOf(control), program_.Id()) << "the control is not of the program this case started";
    ASSERT_TRUE(ClickAt(control, CenterOf(ClientRect(control))));
  }

  // Waits for the program's next message box, reads it and clicks the button with that id.
  MessageBoxContent Answer(int buttonId = IDOK) {
    HWND box = WaitForMessageBox(program_.Id());
    EXPECT_NE(box, nullptr) << "no message came";
    if (!box) return {};
    MessageBoxContent content = ReadMessageBox(box);
    lastBoxOwner_ = GetWindow(box, GW_OWNER);
    HWND button = GetDlgItem(box, buttonId);
    EXPECT_NE(button, nullptr) << "the message " << Text(content.text) << " has no button " << buttonId;
    if (button) ClickAt(button, CenterOf(ClientRect(button)));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); })) << "the message stayed";
    return content;
  }

  // Clicks the install button and answers the message that it brings.
  MessageBoxContent ClickInstallAndAnswer(int buttonId = IDOK) {
    Click(install_);
    return Answer(buttonId);
  }

  bool ProgressShown() const { return (Style(progress_) & WS_VISIBLE) != 0; }
  // Asks the program to close and follows it to its end: true when the main window was seen
  // disabled meanwhile, that is when the close waited for something.
  bool CloseIsHeld() {
    PostMessageW(main_, WM_CLOSE, 0, 0);
    bool held = false;
    WaitUntil([&] {
      held = held || (IsWindow(main_) && !IsEnabled(main_));
      return !program_.IsRunning();
    }, 60000, 1);
    return held;
  }
  std::optional<std::wstring> StatusLabel() const { return DrawnCaption(page_, kStatusLabelId); }

  void ExpectIdle() {
    EXPECT_TRUE(WaitUntil([&] { return !ProgressShown() && StatusLabel() == std::optional<std::wstring>(L""); }))
        << "the page is not idle: progress bar " << (ProgressShown() ? "shown" : "hidden") << ", status label \""
        << Text(StatusLabel().value_or(L"<no answer>")) << "\"";
  }

  // A box owned by the page belongs to the page's top-level window, the main window, which it
  // keeps disabled while it shows.
  void ExpectOwnedByTheProgram() {
    EXPECT_EQ(lastBoxOwner_, main_) << "the message is not owned by the page's window";
  }

  void ExpectDownloading() {
    EXPECT_TRUE(WaitUntil([&] { return ProgressShown(); })) << "the progress bar never showed";
    EXPECT_EQ(StatusLabel(), std::optional<std::wstring>(L"正在下载。。。"));
  }

  // A running SketchUp (the stand-in with one window); ready once its window exists.
  void StartSketchUp() {
    std::wstring ready = TempFolder() + L"sketchup-ready.txt";
    RemovePath(ready);
    sketchUp_ = StartProgram(standIn_, L"--ready \"" + ready + L"\" --window --title SketchUp");
    ASSERT_TRUE(sketchUp_.Started());
    ASSERT_TRUE(WaitUntil([&] { return PathExists(ready); })) << "the stand-in SketchUp did not come up";
  }

  void ExpectInstalled(const std::wstring& plugins, const std::vector<PackageFile>& files) {
    for (const PackageFile& f : files) {
      SCOPED_TRACE(Text(f.path));
      std::wstring path = plugins + L"\\" + f.path;
      EXPECT_EQ(ReadFileBytes(path), std::optional<std::string>(f.data));
      std::optional<FILETIME> written = WriteTimeOf(path);
      ASSERT_TRUE(written.has_value());
      FILETIME expected = ExpectedWriteTime(f.time);
      EXPECT_EQ(CompareFileTime(&*written, &expected), 0)
          << "last write " << Seconds(*written) << " s, entry time " << Seconds(expected) << " s";
    }
  }

  size_t Requests() const { return server_->Requests().size(); }

  // An earlier install of the plug-in, which a refused update must leave byte for byte.
  std::vector<PackageFile> PlantEarlierInstall(const std::wstring& plugins) {
    std::vector<PackageFile> files = PluginFiles("0.9");
    for (const PackageFile& f : files) EXPECT_TRUE(WriteFileBytes(plugins + L"\\" + f.path, f.data));
    return files;
  }

  // Clicks install, says OK to the overwrite question when it comes, and returns the box that ends
  // the install.
  MessageBoxContent InstallOverEarlier() {
    MessageBoxContent box = ClickInstallAndAnswer();
    return box.text == kOverwrite ? Answer() : box;
  }

  uint16_t port_ = 0;
  std::wstring standIn_;
  std::unique_ptr<vqtest::HttpServer> server_;
  Program program_, sketchUp_;
  HWND main_ = nullptr, tabs_ = nullptr, page_ = nullptr, list_ = nullptr, progress_ = nullptr, install_ = nullptr,
       launch_ = nullptr, switch_ = nullptr, lastBoxOwner_ = nullptr;
};

TEST_F(InstallPageE2eTest, InstallsIntoAVersionWhoseDataFolderDoesNotExistYet) {
  const std::wstring entry = L"SketchUp 2021";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  // Installed, but never started: SketchUp has made no data folder in either root.
  ASSERT_TRUE(RemovePath(DataRootFolder(DataRoot::User) + L"\\SketchUp"));
  ASSERT_FALSE(PathExists(DataRootFolder(DataRoot::AllUsers) + L"\\SketchUp"));
  const std::vector<PackageFile> files = PluginFiles("1.0");
  server_->Route(kPackagePath, vqtest::Response::Ok(Package(files)));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  ASSERT_THAT(ListItems(list_), ElementsAre(entry));
  ASSERT_EQ(ListSelection(list_), 0);

  Click(install_);
  ASSERT_NE(WaitForMessageBox(program_.Id()), nullptr);
  // The status of the install stays until its box is closed.
  EXPECT_EQ(StatusLabel(), std::optional<std::wstring>(kInstalling));
  MessageBoxContent box = Answer();
  EXPECT_EQ(box.caption, kTitle);
  EXPECT_EQ(box.text, kSucceeded);
  ASSERT_EQ(box.buttons.size(), 1u);
  EXPECT_EQ(box.buttons[0].id, IDOK);
  ExpectOwnedByTheProgram();
  ExpectIdle();

  const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);
  EXPECT_TRUE(IsFolder(plugins)) << Text(plugins);
  ExpectInstalled(plugins, files);
  EXPECT_TRUE(IsFolder(plugins + L"\\vorlin_yun_quillo_toolbar"));
  EXPECT_FALSE(PathExists(TempPackageFile()));
  EXPECT_FALSE(PathExists(TempFolder() + L"Plugins")) << "the folder made for the move stayed behind";
  ASSERT_EQ(Requests(), 1u);
  EXPECT_EQ(server_->Requests()[0].requestLine, std::string("GET ") + kPackagePath + " HTTP/1.1");
}

// Closing asks nothing, also during a download: the program ends at once with exit code 0, nothing
// is written to the Plugins folder, and the next start is a normal first start.
// Started without APPDATA and ALLUSERSPROFILE, as a broken logon can leave a session: the
// version is still listed from the registry, and the install names the missing variable instead
// of making a Plugins folder at the root of a drive.
TEST_F(InstallPageE2eTest, WithoutTheDataFolderVariablesTheInstallFailsAndMakesNothingAtADriveRoot) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  server_->Route(kPackagePath, vqtest::Response::Ok(Package(PluginFiles("1.0"))));
  const std::wstring program = ProgramPath();
  const std::vector<std::wstring> roots = {L"C:\\SketchUp", program.substr(0, 2) + L"\\SketchUp"};
  for (const std::wstring& root : roots) ASSERT_FALSE(PathExists(root)) << Text(root);
  const std::wstring appData = EnvironmentValue(L"APPDATA"), allUsers = EnvironmentValue(L"ALLUSERSPROFILE");
  SetEnvironmentVariableW(L"APPDATA", nullptr);
  SetEnvironmentVariableW(L"ALLUSERSPROFILE", nullptr);
  StartLoaded();
  SetEnvironmentVariableW(L"APPDATA", appData.c_str());
  SetEnvironmentVariableW(L"ALLUSERSPROFILE", allUsers.c_str());
  ASSERT_FALSE(HasFatalFailure());

  MessageBoxContent box = ClickInstallAndAnswer();
  EXPECT_EQ(box.caption, kFailedCaption);
  EXPECT_EQ(box.text.rfind(L"无法确定插件目录：环境变量 ALLUSERSPROFILE 未设置。请检查系统设置后重试。", 0), 0u)
      << Text(box.text);
  ExpectIdle();
  for (const std::wstring& root : roots) EXPECT_FALSE(PathExists(root)) << Text(root);
  EXPECT_FALSE(PathExists(TempPackageFile()));
}

TEST_F(InstallPageE2eTest, ClosingDuringADownloadEndsTheProgramAtOnce) {
  const std::wstring entry = L"SketchUp 2021";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  // Held after its first read: the download runs until the program is gone.
  server_->Route(kPackagePath, vqtest::Response::Held(Package(PluginFiles("1.0", 60 * 1024)), {4096}));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  Click(install_);
  ASSERT_NO_FATAL_FAILURE(ExpectDownloading());
  PostMessageW(main_, WM_CLOSE, 0, 0);
  // Nothing is asked: the program ends with no box to answer.
  EXPECT_EQ(program_.WaitForExit(), std::optional<DWORD>(0));
  EXPECT_FALSE(PathExists(PluginsFolder(AutomaticRoot(), entry) + L"\\vorlin_yun_quillo_toolbar.rb"));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  EXPECT_TRUE(MessageBoxes(program_.Id()).empty());
}

// A package as other vendors make them, with a second loader, a folder of its own and a read-me at
// the top: it installs whole over the earlier version, and an update of it with a damaged entry
// leaves that install byte for byte.
TEST_F(InstallPageE2eTest, APackageWithMoreAtTheTopInstallsWholeAndUpdatesAllOrNothing) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);
  PlantEarlierInstall(plugins);
  auto withExtras = [](const std::string& version) {
    std::vector<PackageFile> files = PluginFiles(version);
    files.push_back({"vorlin_quillo_tools.rb", L"vorlin_quillo_tools.rb", "# tools " + version + "\n", {2023, 1, 2, 3, 4, 6}});
    files.push_back({"vorlin_assets/icons/toolbar.png", L"vorlin_assets\\icons\\toolbar.png", Bytes(5000, 3), {2021, 5, 6, 7, 8, 10}});
    // Long enough to be stored, not deflated: its bytes can be damaged in place.
    files.push_back({"README.txt", L"README.txt", "VorlinQuillo " + version + "\r\n" + std::string(2500, '-'), {2023, 1, 2, 3, 4, 8}});
    return files;
  };
  const std::vector<PackageFile> v1 = withExtras("1.0");
  server_->Route(kPackagePath, vqtest::Response::Ok(Package(v1)));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  EXPECT_EQ(InstallOverEarlier().text, kSucceeded);
  ExpectIdle();
  // The update's finishing step goes on after the box: its record and its lock go last.
  ASSERT_TRUE(WaitUntil([&] {
    return !PathExists(plugins + L"\\vorlin_yun_quillo_toolbar.vq-journal") && !PathExists(plugins + L"\\vorlin_yun_quillo_toolbar.vq-lock");
  })) << "the finishing step never ended";
  ExpectInstalled(plugins, v1);

  const auto before = ziptest::TakeSnapshot(plugins);
  std::string damaged = Package(withExtras("2.0"));
  const size_t readMe = damaged.find("VorlinQuillo 2.0");
  ASSERT_NE(readMe, std::string::npos);
  damaged[readMe] = 'X';  // stored data that no longer has its checksum
  server_->Route(kPackagePath, vqtest::Response::Ok(damaged));
  MessageBoxContent box = InstallOverEarlier();
  EXPECT_EQ(box.caption, kFailedCaption);
  ExpectIdle();
  EXPECT_EQ(ziptest::TakeSnapshot(plugins), before);
}

// A body that ends before its announced length is refused before anything is written, even when
// what came is a sound archive of its own.
TEST_F(InstallPageE2eTest, ABodyCutShortOfItsLengthIsRefusedAndThePluginsFolderStaysAsItWas) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);
  PlantEarlierInstall(plugins);
  const auto before = ziptest::TakeSnapshot(plugins);
  const std::string package = Package(PluginFiles("2.0"));
  server_->Route(kPackagePath, vqtest::Response::ShortBody(package, package.size() + 1000));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());

  MessageBoxContent box = InstallOverEarlier();
  EXPECT_EQ(box.caption, kFailedCaption);
  EXPECT_EQ(box.text.rfind(kCut, 0), 0u) << Text(box.text);
  ExpectIdle();
  EXPECT_EQ(ziptest::TakeSnapshot(plugins), before);
  EXPECT_FALSE(PathExists(TempPackageFile())) << "a cut package is not left behind";
}

// Wine's WinINet answers a reset before the status line with a blank header block; a reset after
// it leaves the body short. Neither may leave the box empty, however often it comes.
TEST_F(InstallPageE2eTest, AResetConnectionNeverLeavesTheFailureBoxBlank) {
  const std::wstring entry = L"SketchUp 2021";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  vqtest::Response resetBeforeHead;
  resetBeforeHead.sendHead = false;
  resetBeforeHead.ending = vqtest::Response::Ending::Reset;
  const vqtest::Response resetAfterHead = vqtest::Response::ResetAfter(Package(PluginFiles("1.0")), 0);
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    server_->Route(kPackagePath, resetBeforeHead);
    MessageBoxContent box = ClickInstallAndAnswer();
    EXPECT_EQ(box.caption, kFailedCaption);
    EXPECT_EQ(box.text, kUnreachable);
    ExpectIdle();
    server_->Route(kPackagePath, resetAfterHead);
    box = ClickInstallAndAnswer();
    EXPECT_EQ(box.caption, kFailedCaption);
    EXPECT_EQ(box.text.rfind(kCut, 0), 0u) << Text(box.text);
    ExpectIdle();
  }
  EXPECT_FALSE(PathExists(PluginsFolder(AutomaticRoot(), entry) + L"\\vorlin_yun_quillo_toolbar.rb"));
}

TEST_F(InstallPageE2eTest, UninstallDuringADownloadIsRefusedAndDeletesNothing) {
  const std::wstring entry = L"SketchUp 2023";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);
  PlantEarlierInstall(plugins);
  const std::vector<PackageFile> files = PluginFiles("2.0", 60 * 1024);
  // Held after its first read until the uninstall has been refused.
  server_->Route(kPackagePath, vqtest::Response::Held(Package(files), {4096}));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  // Built after the first paint: looked for once it is there.
  HWND maintenance = WaitForPage(tabs_, L"VorlinQuillo安装器_Form3");
  ASSERT_NE(maintenance, nullptr) << "the maintenance page was never built";
  HWND uninstall = ChildById(maintenance, kMaintenanceUninstallId);
  ASSERT_NE(uninstall, nullptr);

  EXPECT_EQ(ClickInstallAndAnswer().text, kOverwrite);
  ASSERT_NO_FATAL_FAILURE(ExpectDownloading());
  ASSERT_TRUE(ClickTab(tabs_, 1));
  ASSERT_TRUE(WaitUntil([&] { return IsShown(maintenance) && IsEnabled(uninstall); }));
  Click(uninstall);
  MessageBoxContent box = Answer();
  EXPECT_EQ(box.caption, kTitle);
  EXPECT_EQ(box.text, kDownloading);
  EXPECT_TRUE(PathExists(plugins + L"\\vorlin_yun_quillo_toolbar.rb"));
  EXPECT_TRUE(ProgressShown());

  ASSERT_TRUE(ClickTab(tabs_, 0));
  server_->Release();
  EXPECT_EQ(Answer().text, kSucceeded);
  ExpectIdle();
  ExpectInstalled(plugins, files);
}

// The uninstall button follows the install state, which an install changes: once the install's
// box is closed it is on, with no touch of either list.
TEST_F(InstallPageE2eTest, AfterAnInstallTheUninstallButtonIsOnWithNoTouchOfTheList) {
  ASSERT_FALSE(InstallDemoVersion(L"SketchUp 2021", standIn_).empty());
  server_->Route(kPackagePath, vqtest::Response::Ok(Package(PluginFiles("1.0"))));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  HWND maintenance = WaitForPage(tabs_, L"VorlinQuillo安装器_Form3");
  ASSERT_NE(maintenance, nullptr);
  HWND uninstall = ChildById(maintenance, kMaintenanceUninstallId);
  ASSERT_NE(uninstall, nullptr);
  ASSERT_FALSE(IsEnabled(uninstall)) << "on before anything was installed";

  EXPECT_EQ(ClickInstallAndAnswer().text, kSucceeded);
  ExpectIdle();
  ASSERT_TRUE(ClickTab(tabs_, 1));
  EXPECT_TRUE(WaitUntil([&] { return IsShown(maintenance) && IsEnabled(uninstall); })) << "卸载插件 stayed grey";
}

// Whether window lies above other in the Z-order.
bool Above(HWND window, HWND other) {
  for (HWND w = GetWindow(other, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
    if (w == window) return true;
  return false;
}

// The install's box comes while the refusal of a second click is still up. The main window stays
// disabled until the last box is closed, and each box stays above what lies beneath it.
TEST_F(InstallPageE2eTest, TwoBoxesAtOnceKeepTheMainWindowDisabledUntilTheLastIsClosed) {
  ASSERT_FALSE(InstallDemoVersion(L"SketchUp 2021", standIn_).empty());
  server_->Route(kPackagePath, vqtest::Response::Drip(Package(PluginFiles("1.0", 20 * 1024)), 1024, 50));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  Click(install_);
  ASSERT_NO_FATAL_FAILURE(ExpectDownloading());
  Click(install_);
  HWND refusal = WaitForMessageBox(program_.Id());
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(ReadMessageBox(refusal).text, kDownloading);

  HWND result = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    for (HWND box : MessageBoxes(program_.Id()))
      if (box != refusal && IsWindowVisible(box)) result = box;
    return result != nullptr;
  })) << "the install's box never came";
  EXPECT_EQ(ReadMessageBox(result).text, kSucceeded);
  EXPECT_FALSE(IsEnabled(main_));
  EXPECT_TRUE(Above(result, refusal)) << "the install's box is beneath the refusal";

  ASSERT_TRUE(AnswerMessageBox(result, IDOK));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(result); }));
  ASSERT_TRUE(IsWindow(refusal));
  EXPECT_FALSE(IsEnabled(main_)) << "the main window answers while the refusal is still up";
  EXPECT_TRUE(IsEnabled(refusal));
  EXPECT_TRUE(Above(refusal, main_)) << "the refusal is hidden behind the main window";

  ASSERT_TRUE(AnswerMessageBox(refusal, IDOK));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(refusal); }));
  EXPECT_TRUE(WaitUntil([&] { return IsEnabled(main_); })) << "the main window stayed disabled";
  ExpectIdle();
}

// An install that stopped halfway before this start (its loader moved aside, its new one half
// written beside it) is undone after the first paint, and the user is told so once.
TEST_F(InstallPageE2eTest, AnInstallThatStoppedHalfwayIsUndoneAfterStart) {
  const std::wstring plugins = LoaderUpdateStoppedHalfway(100, 0);
  ASSERT_FALSE(plugins.empty());
  const std::wstring loader = plugins + L"\\vorlin_yun_quillo_toolbar.rb";
  ASSERT_TRUE(WriteFileBytes(loader + L".vq-new", "half"));

  ASSERT_NO_FATAL_FAILURE(StartLoaded());

  EXPECT_EQ(Answer().text, L"上次的安装中途中断，已撤销，插件恢复为安装前的样子！");
  EXPECT_FALSE(PathExists(plugins + L"\\vorlin_yun_quillo_toolbar.vq-journal"));
  EXPECT_EQ(ReadFileBytes(loader), std::optional<std::string>("earlier loader"));
  EXPECT_FALSE(PathExists(loader + L".vq-old"));
  EXPECT_FALSE(PathExists(loader + L".vq-new"));
  EXPECT_THAT(MessageBoxes(program_.Id()), IsEmpty()) << "told more than once";
}

// Closing while the start-up recovery puts a large update's earlier files back waits for it, and the
// program then ends with 0 and the folder whole.
TEST_F(InstallPageE2eTest, ClosingDuringTheStartupRecoveryWaitsForIt) {
  const std::wstring entry = L"SketchUp 2021";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);
  const std::wstring core = plugins + L"\\vorlin_yun_quillo_toolbar\\core\\";
  ASSERT_TRUE(CreateFolders(core));
  InstallPlan journal;
  for (int i = 0; i < 2000; ++i) {
    std::string name = "f" + std::to_string(i) + ".rb";
    ASSERT_TRUE(WriteFileBytes(core + std::wstring(name.begin(), name.end()) + L".vq-old", "earlier " + name));
    journal.files.push_back({"vorlin_yun_quillo_toolbar\\core\\" + name, true, 100, 0});
  }
  ASSERT_TRUE(WriteJournal(*base::ToAnsi(plugins + L"\\"), journal));

  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  ASSERT_TRUE(WaitUntil([&] { return PathExists(core + L"f1999.rb"); }, kDefaultTimeoutMs, 1)) << "the recovery did not begin";
  const bool held = CloseIsHeld();
  EXPECT_TRUE(held) << "the close did not wait: the recovery ended before it came, or it was not held";
  EXPECT_EQ(program_.WaitForExit(60000), std::optional<DWORD>(0));
  EXPECT_FALSE(PathExists(plugins + L"\\vorlin_yun_quillo_toolbar.vq-journal"));
  for (int i = 0; i < 2000; ++i) {
    std::string name = "f" + std::to_string(i) + ".rb";
    ASSERT_EQ(ReadFileBytes(core + std::wstring(name.begin(), name.end())), std::optional<std::string>("earlier " + name));
  }
}

// A file of an interrupted update that another program holds stops the start-up recovery before
// its first step, and the start says which file; once it is free, the next start puts the
// earlier version back and says so.
TEST_F(InstallPageE2eTest, AHeldFileStopsTheStartupRecoveryAndIsNamedUntilItIsFree) {
  const std::string newLoader = "the new loader";
  const std::wstring plugins = LoaderUpdateStoppedHalfway(newLoader.size(), ziptest::Crc32Of(newLoader));
  ASSERT_FALSE(plugins.empty());
  const std::wstring loader = plugins + L"\\vorlin_yun_quillo_toolbar.rb";
  // Killed between moving the earlier loader aside and renaming the new one into place.
  ASSERT_TRUE(WriteFileBytes(loader + L".vq-new", newLoader));

  base::UniqueFile held(CreateFileW((loader + L".vq-old").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  const MessageBoxContent notice = Answer();
  EXPECT_EQ(notice.text.rfind(L"上次中断的安装未能恢复，", 0), 0u) << Text(notice.text);
  EXPECT_NE(notice.text.find(L"vorlin_yun_quillo_toolbar.rb.vq-old\u201d被占用或无法访问"), std::wstring::npos) << Text(notice.text);
  // Nothing moved: the staged loader stays beside the earlier one.
  EXPECT_EQ(ReadFileBytes(loader + L".vq-new"), std::optional<std::string>(newLoader));
  EXPECT_FALSE(PathExists(loader));
  EXPECT_TRUE(PathExists(plugins + L"\\vorlin_yun_quillo_toolbar.vq-journal"));
  PostMessageW(main_, WM_CLOSE, 0, 0);
  ASSERT_EQ(program_.WaitForExit(60000), std::optional<DWORD>(0));

  held.reset();
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  EXPECT_EQ(Answer().text, L"上次的安装中途中断，已撤销，插件恢复为安装前的样子！");
  EXPECT_FALSE(PathExists(plugins + L"\\vorlin_yun_quillo_toolbar.vq-journal")) << "the record stayed";
  EXPECT_EQ(ReadFileBytes(loader), std::optional<std::string>("earlier loader"));
  EXPECT_FALSE(PathExists(loader + L".vq-old"));
  for (HWND box : MessageBoxes(program_.Id())) ADD_FAILURE() << "another message came: " << Text(ReadMessageBox(box).text);
}

// The plug-in with 1,500 more parts: its write pass lasts long enough to be caught from outside.
struct LargePackage {
  explicit LargePackage(const char* version) : files(PluginFiles(version)) {
    for (int i = 0; i < 1500; ++i) {
      names.push_back("vorlin_yun_quillo_toolbar/parts/part" + std::to_string(i) + ".rb");
      paths.push_back(L"vorlin_yun_quillo_toolbar\\parts\\part" + std::to_wstring(i) + L".rb");
    }
    // The texts above are complete before their pointers are taken.
    for (size_t i = 0; i < names.size(); ++i)
      files.push_back({names[i].c_str(), paths[i].c_str(), Bytes(600, static_cast<uint32_t>(i)), {2021, 5, 6, 7, 8, 10}});
  }
  LargePackage(const LargePackage&) = delete;
  LargePackage& operator=(const LargePackage&) = delete;
  std::vector<std::string> names;
  std::vector<std::wstring> paths;
  std::vector<PackageFile> files;
};

// Closing while the package is written waits for the write to end, shows no box, and ends with 0;
// the install is complete.
TEST_F(InstallPageE2eTest, ClosingDuringTheWritePassWaitsForACompleteInstall) {
  const std::wstring entry = L"SketchUp 2021";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  const LargePackage package("3.0");
  server_->Route(kPackagePath, vqtest::Response::Ok(Package(package.files)));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());

  Click(install_);
  ASSERT_TRUE(WaitUntil([&] { return StatusLabel() == std::optional<std::wstring>(kInstalling); }, kDefaultTimeoutMs, 1));
  const bool held = CloseIsHeld();
  EXPECT_TRUE(held) << "the close did not wait: the write pass ended before it came, or it was not held";
  EXPECT_EQ(program_.WaitForExit(60000), std::optional<DWORD>(0));
  EXPECT_THAT(MessageBoxes(program_.Id()), IsEmpty());
  const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);
  for (const PackageFile& f : package.files) {
    ASSERT_EQ(ReadFileBytes(plugins + L"\\" + f.path), std::optional<std::string>(f.data)) << Text(f.path);
  }
  EXPECT_FALSE(PathExists(TempPackageFile()));
}

// A logoff during the write pass is refused until the files are in place, and allowed after it.
TEST_F(InstallPageE2eTest, LogoffDuringTheWritePassIsRefusedAndAllowedAfterIt) {
  const std::wstring entry = L"SketchUp 2021";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  const LargePackage package("3.0");
  server_->Route(kPackagePath, vqtest::Response::Ok(Package(package.files)));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  auto askLogoff = [&] {
    DWORD_PTR answer = 2;
    if (!SendMessageTimeoutW(main_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, kDefaultTimeoutMs, &answer))
      return DWORD_PTR{2};
    return answer;
  };

  Click(install_);
  // The page marks its write pass in the step that shows this status and ends it in the step that
  // shows the final box: from the one to the other's close, a logoff is refused.
  ASSERT_TRUE(WaitUntil([&] { return StatusLabel() == std::optional<std::wstring>(kInstalling); }, kDefaultTimeoutMs, 1));
  EXPECT_EQ(askLogoff(), DWORD_PTR{FALSE}) << "a logoff was not refused during the write pass";
  EXPECT_EQ(Answer().text, kSucceeded);
  // The step that showed the box is over once the page handles what is posted after the box went.
  ASSERT_TRUE(WaitForPostedInputHandled(page_, kFrameId));
  EXPECT_EQ(askLogoff(), DWORD_PTR{TRUE}) << "a logoff was still refused after the install's box";
  const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);
  for (const PackageFile& f : package.files) {
    ASSERT_EQ(ReadFileBytes(plugins + L"\\" + f.path), std::optional<std::string>(f.data)) << Text(f.path);
  }
}

// The session ending anyway during the write pass: the window's answer comes only once the files
// are in place, so the end of the session cannot cut the install in half.
TEST_F(InstallPageE2eTest, TheSessionsEndDuringTheWritePassWaitsForTheFilesInPlace) {
  const std::wstring entry = L"SketchUp 2021";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  const LargePackage package("3.0");
  server_->Route(kPackagePath, vqtest::Response::Ok(Package(package.files)));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);

  Click(install_);
  // The record is written under the writers' lock, before the first file: the pass has begun.
  ASSERT_TRUE(WaitUntil([&] { return PathExists(plugins + L"\\vorlin_yun_quillo_toolbar.vq-journal"); }, 60000, 1));
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(main_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer));
  for (const PackageFile& f : package.files) {
    ASSERT_EQ(ReadFileBytes(plugins + L"\\" + f.path), std::optional<std::string>(f.data)) << Text(f.path);
  }
  EXPECT_EQ(Answer().text, kSucceeded);
}

// The bar's positions, read from outside while the package comes in reads of 64 KB: with a
// Content-Length of 163840 (two and a half reads) it goes 40, 80 and 100 after its minimum; without
// one it stays there.
TEST_F(InstallPageE2eTest, TheProgressBarFollowsTheBytesReceived) {
  const std::wstring entry = L"SketchUp 2021";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  // A package of exactly 163840 bytes: its large stored file takes what the rest leaves.
  constexpr size_t kSize = 163840;
  const size_t rest = Package(PluginFiles("1.0", 4000)).size() - 4000;
  ASSERT_LT(rest, kSize / 2);
  const std::string package = Package(PluginFiles("1.0", kSize - rest));
  ASSERT_EQ(package.size(), kSize);
  // Held before the body and at each read's end until the test has read the bar, so that no
  // position goes by unseen.
  const vqtest::Response withLength = vqtest::Response::Held(package, {0, 65536, 131072});
  vqtest::Response withoutLength = vqtest::Response::OkWithoutLength(package);
  withoutLength.holdAt = {0};
  struct Case {
    const char* name;
    vqtest::Response response;
    bool installedBefore;  // the overwrite question comes first
    std::vector<LRESULT> positions;
    std::vector<LRESULT> releasedAt;  // the position read back before each hold is let go
  } cases[] = {
      {"with Content-Length", withLength, false, {1, 40, 80, 100}, {1, 40, 80}},
      {"without Content-Length", withoutLength, true, {1}, {1}},
  };
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  EXPECT_EQ(Send(progress_, PBM_GETRANGE, TRUE), 1);
  EXPECT_EQ(Send(progress_, PBM_GETRANGE, FALSE), 100);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->Route(kPackagePath, c.response);
    Click(install_);
    if (c.installedBefore) {
      ASSERT_EQ(Answer().text, kOverwrite);
    }
    std::vector<LRESULT> seen;
    size_t released = 0;
    ASSERT_TRUE(WaitUntil([&] {
      if (ProgressShown()) {
        const LRESULT position = Send(progress_, PBM_GETPOS);
        if (seen.empty() || seen.back() != position) seen.push_back(position);
        if (released < c.releasedAt.size() && position == c.releasedAt[released]) {
          server_->Release();
          ++released;
        }
      }
      return !MessageBoxes(program_.Id()).empty();
    }, kDefaultTimeoutMs, 2));
    EXPECT_EQ(seen, c.positions);
    EXPECT_EQ(Send(progress_, PBM_GETRANGE, TRUE), 1);
    EXPECT_EQ(Send(progress_, PBM_GETRANGE, FALSE), 100);
    EXPECT_EQ(Answer().text, kSucceeded);
    ExpectIdle();
  }
}

// The texts of the failures that come from the program's side, each in the real box.
TEST_F(InstallPageE2eTest, NoVersionSelectedWhenTheDownloadEndsIsSaid) {
  const std::wstring entry = L"SketchUp 2021";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  // Held after its first read until the selection is cleared.
  server_->Route(kPackagePath, vqtest::Response::Held(Package(PluginFiles("1.0", 20 * 1024)), {4096}));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  Click(install_);
  ASSERT_NO_FATAL_FAILURE(ExpectDownloading());
  // No person can clear the selection of a filled list; the driver does (see RefusalsComeInTheirOrder).
  Send(list_, LB_SETCURSEL, static_cast<WPARAM>(-1));
  ASSERT_EQ(ListSelection(list_), -1);
  server_->Release();
  MessageBoxContent box = Answer();
  EXPECT_EQ(box.caption, kFailedCaption);
  EXPECT_EQ(box.text.rfind(L"未选择草图版本，请选择要安装的草图版本后重试。\r\n\r\nHTTP/1.1 200 OK\r\n", 0), 0u)
      << Text(box.text);
  ExpectIdle();
  EXPECT_FALSE(PathExists(PluginsFolder(AutomaticRoot(), entry) + L"\\vorlin_yun_quillo_toolbar.rb"));
}

TEST_F(InstallPageE2eTest, APluginsFolderThatCannotBeMadeIsNamed) {
  const std::wstring entry = L"SketchUp 2021";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);
  ASSERT_TRUE(RemovePath(plugins));
  ASSERT_TRUE(WriteFileBytes(plugins, "a file where the folder goes"));
  server_->Route(kPackagePath, vqtest::Response::Ok(Package(PluginFiles("1.0"))));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  MessageBoxContent box = ClickInstallAndAnswer();
  EXPECT_EQ(box.caption, kFailedCaption);
  EXPECT_EQ(box.text.rfind(L"无法创建插件目录：" + plugins + L"\r\n\r\nHTTP/1.1 200 OK\r\n", 0), 0u) << Text(box.text);
  ExpectIdle();
  EXPECT_EQ(ReadFileBytes(plugins), std::optional<std::string>("a file where the folder goes"));
  RemovePath(plugins);
}

TEST_F(InstallPageE2eTest, ATemporaryFileThatCannotBeCreatedIsSaidAndNothingIsFetched) {
  const std::wstring entry = L"SketchUp 2021";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  ASSERT_TRUE(CreateFolders(TempPackageFile()));  // a folder where the file goes
  server_->Route(kPackagePath, vqtest::Response::Ok(Package(PluginFiles("1.0"))));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  MessageBoxContent box = ClickInstallAndAnswer();
  EXPECT_EQ(box.caption, kTitle);
  // Not the advice to run as administrator, who could not make the file either.
  EXPECT_EQ(box.text, L"临时文件 " + TempPackageFile() +
                          L" 的位置已被同名的文件夹或只读文件占用，无法保存下载的安装包。请删除它后重试。");
  ExpectOwnedByTheProgram();
  ExpectIdle();
  ASSERT_TRUE(WaitForPostedInputHandled(page_, kFrameId));  // the click has been handled whole
  EXPECT_EQ(Requests(), 0u);
  // The flag stayed clear: once the file can be made, the next click installs.
  ASSERT_TRUE(RemovePath(TempPackageFile()));
  EXPECT_EQ(ClickInstallAndAnswer().text, kSucceeded);
}

TEST_F(InstallPageE2eTest, ReinstallAsksFirstAndCancelDownloadsNothing) {
  const std::wstring entry = L"SketchUp 2022";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);
  const std::vector<PackageFile> oldFiles = PluginFiles("1.0"), newFiles = PluginFiles("2.0");
  ASSERT_TRUE(WriteFileBytes(plugins + L"\\vorlin_yun_quillo_toolbar.rb", oldFiles[0].data));
  ASSERT_TRUE(WriteFileBytes(plugins + L"\\vorlin_yun_quillo_toolbar\\core\\main.rb", oldFiles[1].data));
  server_->Route(kPackagePath, vqtest::Response::Ok(Package(newFiles)));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());

  MessageBoxContent question = ClickInstallAndAnswer(IDOK);
  EXPECT_EQ(question.caption, kTitle);
  EXPECT_EQ(question.text, kOverwrite);
  std::vector<int> buttons;
  for (const MessageBoxButton& b : question.buttons) buttons.push_back(b.id);
  EXPECT_THAT(buttons, ::testing::UnorderedElementsAre(IDOK, IDCANCEL));
  ExpectOwnedByTheProgram();
  EXPECT_EQ(Answer().text, kSucceeded);
  ExpectIdle();
  ExpectInstalled(plugins, newFiles);
  EXPECT_EQ(Requests(), 1u);

  // Cancel: nothing is fetched, nothing is touched.
  server_->Route(kPackagePath, vqtest::Response::Ok(Package(PluginFiles("3.0"))));
  EXPECT_EQ(ClickInstallAndAnswer(IDCANCEL).text, kOverwrite);
  ExpectIdle();
  // A cancelled click that went on would have made the package file before its handling ended.
  ASSERT_TRUE(WaitForPostedInputHandled(page_, kFrameId));
  EXPECT_EQ(Requests(), 1u) << "the cancelled install asked the server";
  EXPECT_FALSE(PathExists(TempPackageFile()));
  ExpectInstalled(plugins, newFiles);
}

// Each refusal is shown while every later check would fail too, so the order shows. None of them
// downloads anything or changes the Plugins folder.
TEST_F(InstallPageE2eTest, RefusalsComeInTheirOrder) {
  const std::wstring entry = L"SketchUp 2023";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  // The switch lists an empty per-user root and an all-users root that holds the version.
  ASSERT_TRUE(RemovePath(DataRootFolder(DataRoot::User) + L"\\SketchUp"));
  ASSERT_TRUE(AddDataVersion(DataRoot::AllUsers, entry, false));
  const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);
  // Held after its first read until the test has clicked through what follows.
  const std::vector<PackageFile> files = PluginFiles("1.0", 90 * 1024);
  server_->Route(kPackagePath, vqtest::Response::Held(Package(files), {4096}));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  ASSERT_THAT(ListItems(list_), ElementsAre(entry));

  Click(install_);
  ASSERT_NO_FATAL_FAILURE(ExpectDownloading());
  ASSERT_TRUE(server_->WaitForRequests(1, kDefaultTimeoutMs));
  // 1. A download under way, with SketchUp running and the list emptied by the switch.
  ASSERT_NO_FATAL_FAILURE(StartSketchUp());
  Click(switch_);
  ASSERT_TRUE(WaitUntil([&] { return ListCount(list_) == 0; })) << "the per-user root is not empty";
  MessageBoxContent box = ClickInstallAndAnswer();
  EXPECT_EQ(box.caption, kTitle);
  EXPECT_EQ(box.text, kDownloading);
  ExpectOwnedByTheProgram();
  EXPECT_EQ(StatusLabel(), std::optional<std::wstring>(L"正在下载。。。"));
  // The version back in the list before the download ends, so that it has a target.
  Click(switch_);
  ASSERT_TRUE(WaitUntil([&] { return ListCount(list_) == 1 && ListSelection(list_) == 0; }));
  EXPECT_TRUE(ProgressShown());
  server_->Release();
  box = Answer();  // the download's own end
  EXPECT_EQ(box.text, kSucceeded);
  ExpectIdle();
  ExpectInstalled(plugins, files);
  ASSERT_EQ(Requests(), 1u);

  // 2. An empty list, with SketchUp running and the plug-in installed.
  Click(switch_);
  ASSERT_TRUE(WaitUntil([&] { return ListCount(list_) == 0; }));
  box = ClickInstallAndAnswer();
  EXPECT_EQ(box.text, kNoVersions);
  EXPECT_EQ(box.caption, kTitle);
  ExpectIdle();

  // 3. Nothing selected, with SketchUp running and the plug-in installed. The program offers a
  // person no way to clear the selection of a filled list (every listing selects its first item,
  // and a single-selection list box keeps one), so the driver clears it.
  Click(switch_);
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list_) == 0; }));
  Send(list_, LB_SETCURSEL, static_cast<WPARAM>(-1));
  ASSERT_EQ(ListSelection(list_), -1);
  box = ClickInstallAndAnswer();
  EXPECT_EQ(box.text, kNoSelection);
  EXPECT_EQ(box.caption, kTitle);
  ExpectIdle();

  // 4. SketchUp running, with the plug-in installed: no overwrite question.
  ASSERT_TRUE(ClickListItem(list_, 0));
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list_) == 0; }));
  box = ClickInstallAndAnswer();
  EXPECT_EQ(box.text, kSketchUpRunning);
  EXPECT_EQ(box.caption, kTitle);
  ExpectIdle();
  ASSERT_TRUE(WaitForPostedInputHandled(page_, kFrameId));  // a second message would be up by now
  EXPECT_THAT(MessageBoxes(program_.Id()), IsEmpty()) << "a second message followed";

  EXPECT_EQ(Requests(), 1u);
  EXPECT_FALSE(PathExists(TempPackageFile()));
  ExpectInstalled(plugins, files);
}

TEST_F(InstallPageE2eTest, NotFoundShowsTheStatusLineAndTheNextDownloadReplacesTheFile) {
  const std::wstring entry = L"SketchUp 2021";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  const std::string notFoundPage = "<html><body>no such package</body></html>";
  server_->Route(kPackagePath, vqtest::Response::Status(404, "Not Found", notFoundPage));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());

  MessageBoxContent box = ClickInstallAndAnswer();
  EXPECT_EQ(box.caption, kFailedCaption);
  EXPECT_EQ(box.text.rfind(L"下载服务器未能提供插件安装包，请稍后重试。\r\n\r\nHTTP/1.1 404 Not Found\r\n", 0), 0u)
      << Text(box.text);
  ASSERT_EQ(box.buttons.size(), 1u);
  EXPECT_EQ(box.buttons[0].id, IDOK);
  ExpectOwnedByTheProgram();
  ExpectIdle();
  const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);
  EXPECT_FALSE(PathExists(plugins + L"\\vorlin_yun_quillo_toolbar.rb"));
  // What came is not kept: the temporary package file goes with every failed install.
  EXPECT_FALSE(PathExists(TempPackageFile()));

  const std::vector<PackageFile> files = PluginFiles("1.0");
  server_->Route(kPackagePath, vqtest::Response::Ok(Package(files)));
  EXPECT_EQ(ClickInstallAndAnswer().text, kSucceeded);
  ExpectIdle();
  ExpectInstalled(plugins, files);
  EXPECT_FALSE(PathExists(TempPackageFile()));
}

// A server that redirects the package's address to itself (nginx's "return 302" to the same path),
// which Wine's WinINet would ask for ever: the download ends after the limit of redirects with a
// sentence that says so and the last redirect's header block, the page is idle again, the Plugins
// folder as it was, and the server was asked a bounded number of times.
TEST_F(InstallPageE2eTest, ARedirectLoopEndsWithItsSentenceAfterABoundedNumberOfRequests) {
  const std::wstring entry = L"SketchUp 2021";
  ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  const std::wstring plugins = PluginsFolder(AutomaticRoot(), entry);
  PlantEarlierInstall(plugins);
  const auto before = ziptest::TakeSnapshot(plugins);
  server_->Route(kPackagePath, vqtest::Response::Redirect(kPackagePath));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());

  MessageBoxContent box = InstallOverEarlier();
  EXPECT_EQ(box.caption, kFailedCaption);
  EXPECT_EQ(box.text.rfind(L"下载服务器不断重定向，未能提供插件安装包，请稍后重试。\r\n\r\nHTTP/1.1 302 Found\r\n", 0), 0u)
      << Text(box.text);
  EXPECT_NE(box.text.find(L"\r\nLocation: /khd/vorlin_yun_quillo_toolbar.rbz\r\n"), std::wstring::npos) << Text(box.text);
  ExpectIdle();
  EXPECT_EQ(Requests(), static_cast<size_t>(ui::kMaxRedirects + 1));
  EXPECT_EQ(ziptest::TakeSnapshot(plugins), before);
  EXPECT_FALSE(PathExists(TempPackageFile()));
}

TEST_F(InstallPageE2eTest, LaunchStartsTheSelectedVersionAlsoDuringADownload) {
  const std::wstring withProgram = L"SketchUp 2021", withoutProgram = L"SketchUp 2020";
  const std::wstring folder = InstallDemoVersion(withProgram, standIn_);
  ASSERT_FALSE(folder.empty());
  // Its program folder is there, its SketchUp.exe is not.
  ASSERT_FALSE(InstallDemoVersion(withoutProgram).empty());
  // Held after its first read until the launch has been seen.
  server_->Route(kPackagePath, vqtest::Response::Held(Package(PluginFiles("1.0", 45 * 1024)), {4096}));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  ASSERT_THAT(ListItems(list_), ElementsAre(withoutProgram, withProgram));

  ASSERT_TRUE(ClickListItem(list_, 1));
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list_) == 1; }));
  Click(install_);
  ASSERT_NO_FATAL_FAILURE(ExpectDownloading());
  {
    Click(launch_);
    ASSERT_TRUE(WaitUntil([&] { return !SketchUpStarts().empty(); })) << "no SketchUp.exe started";
    std::vector<SketchUpStart> seen = SketchUpStarts();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].parent, program_.Id()) << "started by another process";
    EXPECT_EQ(_wcsicmp(seen[0].image.c_str(), (folder + L"SketchUp.exe").c_str()), 0) << Text(seen[0].image);
  }
  EXPECT_TRUE(ProgressShown());
  EXPECT_THAT(MessageBoxes(program_.Id()), IsEmpty()) << "the launch said something";
  server_->Release();
  EXPECT_EQ(Answer().text, kSucceeded);
  ExpectIdle();

  ASSERT_TRUE(ClickListItem(list_, 0));
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list_) == 0; }));
  const size_t started = SketchUpStarts().size();
  Click(launch_);
  MessageBoxContent box = Answer();
  EXPECT_EQ(box.caption, kTitle);
  EXPECT_EQ(box.text, kNoProgram);
  ExpectOwnedByTheProgram();
  ASSERT_TRUE(WaitForPostedInputHandled(page_, kFrameId));  // a launch would have been asked by now
  EXPECT_EQ(SketchUpStarts().size(), started);
  ExpectIdle();
}

TEST_F(InstallPageE2eTest, SwitchListsPerUserThenAllUsersThenPerUserAgain) {
  for (const wchar_t* entry : {L"SketchUp 2022", L"SketchUp 2023"}) ASSERT_FALSE(InstallDemoVersion(entry).empty());
  // Data folders without registry entries, found only by the folder listing.
  ASSERT_TRUE(AddDataVersion(DataRoot::User, L"SketchUp 2019", false));
  ASSERT_TRUE(AddDataVersion(DataRoot::AllUsers, L"SketchUp 2017", false));
  ASSERT_TRUE(AddDataVersion(DataRoot::AllUsers, L"SketchUp 2018", false));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  HWND maintenancePage = WaitForPage(tabs_, L"VorlinQuillo安装器_Form3");
  ASSERT_NE(maintenancePage, nullptr);
  HWND maintenanceList = ChildById(maintenancePage, kMaintenanceListId);
  const std::vector<std::wstring> registry = {L"SketchUp 2022", L"SketchUp 2023"};
  ASSERT_TRUE(WaitUntil([&] { return ListItems(maintenanceList) == registry; })) << "the maintenance page never loaded";
  ASSERT_EQ(ListItems(list_), registry);
  ASSERT_TRUE(ClickListItem(list_, 1));
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list_) == 1; }));

  const std::vector<std::wstring> perUser = {L"SketchUp 2019", L"SketchUp 2022", L"SketchUp 2023"};
  const std::vector<std::wstring> allUsers = {L"SketchUp 2017", L"SketchUp 2018"};
  int step = 0;
  for (const auto* expected : {&perUser, &allUsers, &perUser}) {
    SCOPED_TRACE("click " + std::to_string(++step));
    Click(switch_);
    EXPECT_TRUE(WaitUntil([&] { return ListItems(list_) == *expected; })) << "listed " << ListItems(list_).size();
    EXPECT_EQ(ListSelection(list_), 0);
    EXPECT_EQ(ListItems(maintenanceList), registry) << "the maintenance page's list was refilled";
    EXPECT_EQ(DrawnCaption(page_, kFrameId), std::optional<std::wstring>(L"选择草图版本"));
    EXPECT_THAT(MessageBoxes(program_.Id()), IsEmpty());
    ExpectIdle();
  }
}

// The pictures in docs/ (install-page.png, install-page-downloading.png) are copies of the two
// taken here.
TEST_F(InstallPageE2eTest, PicturesOfThePageIdleAndDownloading) {
  for (const wchar_t* entry : {L"SketchUp 2021", L"SketchUp 2022", L"SketchUp 2023"})
    ASSERT_FALSE(InstallDemoVersion(entry, standIn_).empty());
  // Held just past half its length, at the end of a 64 KB read, until the picture is taken.
  const std::string package = Package(PluginFiles("1.0", 636 * 1024));
  server_->Route(kPackagePath, vqtest::Response::Held(package, {(package.size() / 2 + 65535) / 65536 * 65536}));
  ASSERT_NO_FATAL_FAILURE(StartLoaded());
  const std::wstring folder = ScreenshotFolder();
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(ClickListItem(list_, 1));
  ASSERT_TRUE(WaitUntil([&] { return ListSelection(list_) == 1; }));
  // No tooltip in the pictures, and the frame drawn active, as a person sees the window they use:
  // under Xvfb, Wine draws it inactive after clicks posted from another process.
  SetCursorPos(0, 0);
  WaitUntil([] { return false; }, 300);
  SetForegroundWindow(main_);
  Send(main_, WM_NCACTIVATE, TRUE);
  EXPECT_TRUE(SaveScreenshot(main_, folder + L"install-page.png"));

  Click(install_);
  SetCursorPos(0, 0);
  ASSERT_NO_FATAL_FAILURE(ExpectDownloading());
  ASSERT_TRUE(WaitUntil([&] { return Send(progress_, PBM_GETPOS) >= 45; }));
  Send(main_, WM_NCACTIVATE, TRUE);
  EXPECT_TRUE(SaveScreenshot(main_, folder + L"install-page-downloading.png"));
  server_->Release();
  EXPECT_EQ(Answer().text, kSucceeded);
  ExpectIdle();
}

}  // namespace
}  // namespace driver
