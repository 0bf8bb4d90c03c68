// Every user's folders against the real program, driven from outside: the data and temporary
// folders the program inherits from this test are set per row, the login name per run (USER=Zoë,
// outside GBK, whose install goes to plug-in folder 2; USER=lukasz, whose install goes to folder
// 1). Each row installs, checks the environment, opens plug-in folder 1 and uninstalls, and the
// drive holds afterwards exactly what it held before: the plug-in in the right folder or a true
// sentence, never a file anywhere else, never a lock file left.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "base/handles.h"
#include "driver/driver.h"
#include "install/zip_builder.h"
#include "settings.h"
#include "support/download_host.h"
#include "support/http_server.h"

namespace driver {
namespace {

const wchar_t kTitle[] = L"VorlinQuillo安装器";
const wchar_t kMainClass[] = L"VorlinQuillo安装器_Form1";
const wchar_t kInstallClass[] = L"VorlinQuillo安装器_Form2";
const wchar_t kMaintenanceClass[] = L"VorlinQuillo安装器_Form3";
constexpr char kPackagePath[] = "/khd/vorlin_yun_quillo_toolbar.rbz";
constexpr int kTabsId = 102, kInstallId = 109, kInstallListId = 110;
constexpr int kUninstallId = 102, kPluginFolderId = 106, kCheckId = 108;
const wchar_t kOverwrite[] = L"检测到当前版本已安装VorlinQuillo安装器，需要覆盖安装吗？";
const std::wstring kEntry = L"SketchUp 2021";
const std::wstring kPlugins = L"\\SketchUp\\SketchUp 2021\\SketchUp\\Plugins";

// ASCII as it is, every other unit as \u and its hex digits.
std::string Text(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    char escaped[8];
    snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
    out += c < 128 ? std::string(1, static_cast<char>(c)) : escaped;
  }
  return out;
}

// Folders of 30 characters below root until the path has length characters.
std::wstring Deep(std::wstring path, size_t length) {
  for (wchar_t letter = L'a'; path.size() < length; ++letter)
    path += L"\\" + std::wstring(std::min<size_t>(30, length - path.size() - 1), letter);
  return path;
}

// The folder with its parents, at any length (the shell's folder maker stops at MAX_PATH).
bool MakeFolders(const std::wstring& path) {
  for (size_t at = path.find(L'\\', 3);; at = path.find(L'\\', at + 1)) {
    CreateDirectoryW((L"\\\\?\\" + path.substr(0, at)).c_str(), nullptr);
    if (at == std::wstring::npos) return IsFolder(path);
  }
}

enum class Expect { kInstalls, kOutsideCodePage, kTooLong };

struct Row {
  const char* name;
  std::wstring appData, allUsers, temp;
  Expect install;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row kZoeRows[] = {
    {"profile named after the login", L"C:\\users\\Zo\u00EB\\AppData\\Roaming", L"C:\\ProgramData",
     L"C:\\users\\Zo\u00EB\\Temp", Expect::kInstalls},
    {"all-users folder outside the code page", L"C:\\users\\Zo\u00EB\\AppData\\Roaming",
     L"C:\\ProgramData\\\U00020000\U0001F600", L"C:\\users\\Zo\u00EB\\Temp", Expect::kOutsideCodePage},
};

const Row kLukaszRows[] = {
    {"profile outside the code page", L"C:\\users\\\u0141ukasz\\AppData\\Roaming", L"C:\\ProgramData",
     L"C:\\users\\lukasz\\Temp", Expect::kOutsideCodePage},
    {"temporary folder outside the code page", L"C:\\users\\lukasz\\AppData\\Roaming", L"C:\\ProgramData",
     L"C:\\users\\lukasz\\\uAE40\uBBFC\uC218\\Temp", Expect::kInstalls},
    {"Plugins folder of 240 characters", Deep(L"C:\\users\\lukasz\\deep", 240 - kPlugins.size()), L"C:\\ProgramData",
     L"C:\\users\\lukasz\\Temp", Expect::kTooLong},
    {"Plugins folder of 300 characters", Deep(L"C:\\users\\lukasz\\deep", 300 - kPlugins.size()), L"C:\\ProgramData",
     L"C:\\users\\lukasz\\Temp", Expect::kTooLong},
    {"names with %USERNAME% and &", L"C:\\users\\lukasz\\%USERNAME% & co\\Roaming", L"C:\\ProgramData",
     L"C:\\users\\lukasz\\%TEMP%&^;", Expect::kInstalls},
};

// What lies on the drive, left out: Wine's own folder, the stand-in file manager's record, and the
// folders WinINet makes for itself in the profile on its first use.
std::set<std::wstring> DriveItems() {
  const std::wstring wininet = EnvironmentValue(L"LOCALAPPDATA") + L"\\Microsoft";
  std::set<std::wstring> items;
  std::vector<std::wstring> folders = {L"C:"};
  while (!folders.empty()) {
    const std::wstring folder = folders.back();
    folders.pop_back();
    WIN32_FIND_DATAW found{};
    base::UniqueFind find(FindFirstFileW((L"\\\\?\\" + folder + L"\\*").c_str(), &found));
    if (!find) continue;
    do {
      const std::wstring name = found.cFileName;
      const std::wstring path = folder + L"\\" + name;
      if (name == L"." || name == L".." || path == L"C:\\windows" || path == L"C:\\vq-tools" || path == wininet) continue;
      const bool isFolder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
      items.insert(isFolder ? path + L"\\" : path);
      if (isFolder && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) folders.push_back(path);
    } while (FindNextFileW(find.get(), &found));
  }
  return items;
}

std::vector<std::wstring> Difference(const std::set<std::wstring>& a, const std::set<std::wstring>& b) {
  std::vector<std::wstring> only;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only));
  return only;
}

class UserFoldersE2e : public testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    const uint16_t port = vqtest::LocalDownloadPort();
    ASSERT_NE(port, 0) << "the tests serve the package on 127.0.0.1 (VQ_DOWNLOAD_HOST)";
    const Row& row = GetParam();
    for (const wchar_t* name : {L"APPDATA", L"ALLUSERSPROFILE", L"TEMP", L"TMP"})
      previous_.emplace_back(name, EnvironmentValue(name));
    ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", row.appData.c_str()));
    ASSERT_TRUE(SetEnvironmentVariableW(L"ALLUSERSPROFILE", row.allUsers.c_str()));
    for (const wchar_t* name : {L"TEMP", L"TMP"}) ASSERT_TRUE(SetEnvironmentVariableW(name, row.temp.c_str()));
    ASSERT_TRUE(RemoveDemoVersions());
    ASSERT_TRUE(MakeFolders(row.temp));
    ASSERT_TRUE(MakeFolders(Folder1() + L"\\vorlin_yun_quillo_toolbar"));
    ASSERT_FALSE(InstallDemoVersion(kEntry).empty());
    vqtest::ServerOptions options;
    options.port = port;
    server_ = std::make_unique<vqtest::HttpServer>(options);
    ASSERT_TRUE(WaitUntil([&] { return server_->Start(); }, kDefaultTimeoutMs, 250)) << "port " << port << " is taken";
    server_->Route(kPackagePath, vqtest::Response::Ok(ziptest::BuildZip(
                                     {ziptest::File("vorlin_yun_quillo_toolbar.rb", "new loader"),
                                      ziptest::File("vorlin_yun_quillo_toolbar/main.rb", "new main")})));
  }
  void TearDown() override {
    if (program_.IsRunning()) {
      for (HWND box : MessageBoxes(program_.Id())) PostMessageW(box, WM_COMMAND, IDOK, 0);
      PostMessageW(main_, WM_CLOSE, 0, 0);
      EXPECT_EQ(program_.WaitForExit(), std::optional<DWORD>(0));
    }
    if (server_) server_->Stop();
    RemoveDemoVersions();
    for (const auto& [name, value] : previous_) SetEnvironmentVariableW(name.c_str(), value.c_str());
  }

  std::wstring Folder1() const { return GetParam().appData + kPlugins; }
  std::wstring Folder2() const { return GetParam().allUsers + kPlugins; }
  std::wstring InstallFolder() const {
    wchar_t name[256] = {};
    DWORD size = 256;
    GetUserNameW(name, &size);
    return std::any_of(name, name + wcslen(name), [](wchar_t c) { return c > 128; }) ? Folder2() : Folder1();
  }

  void Start() {
    program_ = StartProgram(ProgramPath());
    ASSERT_TRUE(program_.Started());
    main_ = WaitForTopWindow(kMainClass, kTitle, program_.Id());
    ASSERT_NE(main_, nullptr);
    tabs_ = ChildById(main_, kTabsId);
    install_ = WaitForPage(tabs_, kInstallClass);
    maintenance_ = WaitForPage(tabs_, kMaintenanceClass);
    ASSERT_TRUE(install_ && maintenance_);
    ASSERT_TRUE(WaitUntil([&] { return ListCount(ChildById(install_, kInstallListId)) == 1; })) << "no version listed";
  }
  // Clicks and returns the box that follows, answered with OK.
  std::wstring ClickForText(HWND page, int id) {
    EXPECT_TRUE(ClickButton(ChildById(page, id)));
    return AnswerNext();
  }
  std::wstring AnswerNext() {
    HWND box = WaitForMessageBox(program_.Id());
    EXPECT_NE(box, nullptr) << "no message came";
    if (!box) return {};
    const std::wstring text = ReadMessageBox(box).text;
    AnswerMessageBox(box, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    return text;
  }
  static void PlantPlugIn(const std::wstring& folder) {
    ASSERT_TRUE(WriteFileBytes(folder + L"\\vorlin_yun_quillo_toolbar.rb", "earlier loader"));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\vorlin_yun_quillo_toolbar\\main.rb", "earlier main"));
  }

  std::vector<std::pair<std::wstring, std::wstring>> previous_;
  std::unique_ptr<vqtest::HttpServer> server_;
  Program program_;
  HWND main_ = nullptr, tabs_ = nullptr, install_ = nullptr, maintenance_ = nullptr;
};

TEST_P(UserFoldersE2e, InstallCheckOpenAndUninstallEachDoTheirWorkOrSayWhyNot) {
  const Row& row = GetParam();
  SCOPED_TRACE(testing::Message() << "plug-in folder 1 of " << Folder1().size() << " characters");
  // The plug-in in folder 1 as an earlier install left it, with the lock file of a crash: every
  // folder the program must find, and a lock file it must never take for an interrupted install.
  ASSERT_NO_FATAL_FAILURE(PlantPlugIn(Folder1()));
  ASSERT_TRUE(WriteFileBytes(Folder1() + L"\\vorlin_yun_quillo_toolbar.vq-lock", ""));
  const std::set<std::wstring> before = DriveItems();
  ASSERT_NO_FATAL_FAILURE(Start());

  // The install: the plug-in is found in folder 1 whatever its path, so the overwrite question comes.
  EXPECT_EQ(ClickForText(install_, kInstallId), kOverwrite);
  const std::wstring installed = AnswerNext();
  const std::wstring target = InstallFolder();
  switch (row.install) {
    case Expect::kInstalls:
      EXPECT_EQ(installed, L"安装成功！");
      EXPECT_EQ(ReadFileBytes(target + L"\\vorlin_yun_quillo_toolbar.rb"), std::optional<std::string>("new loader"));
      EXPECT_EQ(server_->Requests().size(), 1u);
      break;
    case Expect::kOutsideCodePage:
      EXPECT_EQ(installed, L"插件目录 " + target + L" 的路径中含有当前系统代码页无法表示的字符，本程序无法安装到该目录。");
      EXPECT_EQ(server_->Requests().size(), 0u) << "refused only once downloaded";
      break;
    case Expect::kTooLong:
      EXPECT_EQ(installed, L"插件目录 " + target + L" 的路径过长，本程序无法安装到该目录。");
      EXPECT_EQ(server_->Requests().size(), 0u) << "refused only once downloaded";
      break;
  }

  ASSERT_TRUE(ClickTab(tabs_, 1));
  ASSERT_TRUE(WaitUntil([&] { return IsShown(maintenance_); }));
  // Installed into folder 1 over the earlier copy, all is well; into folder 2, folder 1 is seen
  // holding the plug-in too; refused, the check says what the install would refuse.
  const std::wstring report = ClickForText(maintenance_, kCheckId);
  if (row.install == Expect::kInstalls && target == Folder1()) {
    EXPECT_EQ(report, L"安装环境正常！");
  } else if (row.install == Expect::kInstalls) {
    EXPECT_NE(report.find(L"、两个插件目录都装有VorlinQuillo安装器"), std::wstring::npos) << "folder 1 was not seen";
  }
  EXPECT_EQ(report.find(L"本程序无法安装到该目录") != std::wstring::npos, row.install != Expect::kInstalls)
      << Text(report);

  const size_t seen = OpenedFolders().size();
  ASSERT_TRUE(ClickButton(ChildById(maintenance_, kPluginFolderId)));
  wchar_t shortened[MAX_PATH] = {};
  GetShortPathNameW((L"\\\\?\\" + Folder1()).c_str(), shortened, MAX_PATH);
  const std::wstring opened = Folder1().size() < MAX_PATH ? Folder1() : std::wstring(shortened).substr(4);
  EXPECT_EQ(WaitForOpenedFolder(seen), std::optional<std::wstring>(opened));
  ASSERT_TRUE(WaitForRecordersToEnd());

  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(ChildById(maintenance_, kUninstallId)); }));
  EXPECT_EQ(ClickForText(maintenance_, kUninstallId), L"确定要卸载VorlinQuillo安装器吗？");
  EXPECT_EQ(AnswerNext(), L"卸载成功！");
  for (const std::wstring& folder : {Folder1(), Folder2()})
    EXPECT_FALSE(PathExists(folder + L"\\vorlin_yun_quillo_toolbar.rb")) << "the loader stayed";
  for (HWND box : MessageBoxes(program_.Id())) ADD_FAILURE() << "a message came: " << Text(ReadMessageBox(box).text);
  PostMessageW(main_, WM_CLOSE, 0, 0);
  ASSERT_EQ(program_.WaitForExit(), std::optional<DWORD>(0));

  // Nothing but the plug-in and its lock has gone, and only the install's own folders have come.
  const std::set<std::wstring> after = DriveItems();
  std::vector<std::wstring> gone = Difference(before, after), come = Difference(after, before);
  for (const std::wstring& item : gone)
    EXPECT_EQ(item.rfind(Folder1() + L"\\vorlin_yun_quillo_toolbar", 0), 0u) << "gone: " << Text(item);
  for (const std::wstring& item : come)
    EXPECT_TRUE(item.back() == L'\\' && (target + L"\\").rfind(item, 0) == 0) << "come: " << Text(item);
}

std::string RowName(const testing::TestParamInfo<Row>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Zoe, UserFoldersE2e, testing::ValuesIn(kZoeRows), RowName);
INSTANTIATE_TEST_SUITE_P(Lukasz, UserFoldersE2e, testing::ValuesIn(kLukaszRows), RowName);

}  // namespace
}  // namespace driver
