// Every user's folders, with the logic the program runs: a login name outside GBK (the test runs as
// Zoë, so the install chooses plug-in folder 2), data and temporary folders outside the code page
// (Wine gives "?" for such characters through the code-page interfaces), Plugins folders near and
// past MAX_PATH, and names holding "%USERNAME%", "&", "^" and ";". Each row installs, checks the
// environment, opens plug-in folder 1, runs the start-up recovery over a lock file a crash left and
// uninstalls; it ends with the plug-in gone from both folders or a true sentence, and nothing but
// empty folders left anywhere.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/plugin_recovery.h"
#include "base/ansi_path.h"
#include "base/login_user.h"
#include "discovery/plugin_folders.h"
#include "driver/box_answerer.h"
#include "driver/opened_urls.h"
#include "file_fixture.h"
#include "install/folder_snapshot.h"
#include "install/install_messages.h"
#include "install/install_package.h"
#include "install/package_download.h"
#include "install/zip_builder.h"
#include "maintenance/environment_check.h"
#include "maintenance/explorer.h"
#include "maintenance/uninstall.h"
#include "maintenance/uninstall_messages.h"
#include "support/kit_environment.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new vqtest::KitEnvironment);

const std::wstring kEntry = L"SketchUp 2021";
const std::wstring kPlugins = L"\\SketchUp\\SketchUp 2021\\SketchUp\\Plugins";
const wchar_t kLockName[] = L"\\vorlin_yun_quillo_toolbar.vq-lock";

// Folders below root, 30 characters each but the last, until the path has length characters.
std::wstring Deep(const std::wstring& root, size_t length) {
  std::wstring path = root;
  for (wchar_t letter = L'a'; path.size() < length; ++letter)
    path += L"\\" + std::wstring(std::min<size_t>(30, length - path.size() - 1), letter);
  return path;
}

// Below the test's root; a function of it so that the lengths are those of the whole paths.
using Place = std::wstring (*)(const std::wstring& root);

// Names of 8.3 form, 235 characters in all: the system's temporary-path query gives none past
// MAX_PATH.
std::wstring TempOf83Names(const std::wstring& root) {
  std::wstring temp = root;
  while (temp.size() + 9 <= 235) temp += L"\\abcdefgh";
  return temp;
}

struct UserFolders {
  const char* name;
  Place appData, allUsers, temp;
  InstallResult install;  // what the install into plug-in folder 2 ends with
  bool noShortNames = false;  // on a Windows volume that makes none
};

void PrintTo(const UserFolders& row, std::ostream* out) { *out << row.name; }

const UserFolders kRows[] = {
    {"profile named after the login", [](const std::wstring& r) { return r + L"\\Zo\u00EB\\AppData\\Roaming"; },
     [](const std::wstring& r) { return r + L"\\ProgramData"; },
     [](const std::wstring& r) { return r + L"\\Zo\u00EB\\Temp"; }, InstallResult::kInstalled},
    {"every folder outside the code page", [](const std::wstring& r) { return r + L"\\\u0141ukasz\\Roaming"; },
     [](const std::wstring& r) { return r + L"\\ProgramData\\\uAE40\uBBFC\uC218"; },
     [](const std::wstring& r) { return r + L"\\\U00020000\U0001F600\\Temp"; }, InstallResult::kPluginsFolderOutsideCodePage},
    {"all-users Plugins folder of 200 characters", [](const std::wstring& r) { return r + L"\\Roaming"; },
     [](const std::wstring& r) { return Deep(r + L"\\ProgramData", 200 - kPlugins.size()); },
     [](const std::wstring& r) { return r + L"\\Temp"; }, InstallResult::kInstalled},
    {"all-users Plugins folder of 240 characters", [](const std::wstring& r) { return r + L"\\Roaming"; },
     [](const std::wstring& r) { return Deep(r + L"\\ProgramData", 240 - kPlugins.size()); },
     [](const std::wstring& r) { return r + L"\\Temp"; }, InstallResult::kPluginsFolderTooLong},
    {"all-users Plugins folder of 300 characters", [](const std::wstring& r) { return r + L"\\Roaming"; },
     [](const std::wstring& r) { return Deep(r + L"\\ProgramData", 300 - kPlugins.size()); },
     [](const std::wstring& r) { return r + L"\\Temp"; }, InstallResult::kPluginsFolderTooLong},
    {"per-user Plugins folder of 320 characters outside the code page",
     [](const std::wstring& r) { return Deep(r + L"\\Zo\u00EB", 280); },
     [](const std::wstring& r) { return r + L"\\ProgramData"; },
     [](const std::wstring& r) { return r + L"\\Zo\u00EB\\Temp"; }, InstallResult::kInstalled},
    {"names the shell or a command line could take apart",
     [](const std::wstring& r) { return r + L"\\a %USERNAME% & b^c;d\\Roaming"; },
     [](const std::wstring& r) { return r + L"\\ProgramData %USERNAME%&"; },
     [](const std::wstring& r) { return r + L"\\%TEMP% &^;"; }, InstallResult::kInstalled},
    // The package's own name takes the path past MAX_PATH: its short form does not.
    {"package path past MAX_PATH", [](const std::wstring& r) { return r + L"\\Roaming"; },
     [](const std::wstring& r) { return r + L"\\ProgramData"; }, TempOf83Names, InstallResult::kInstalled},
    {"package path past MAX_PATH without short names", [](const std::wstring& r) { return r + L"\\Roaming"; },
     [](const std::wstring& r) { return r + L"\\ProgramData"; }, TempOf83Names, InstallResult::kTempFolderTooLong,
     true},
    {"temporary folder outside the code page without short names",
     [](const std::wstring& r) { return r + L"\\Roaming"; }, [](const std::wstring& r) { return r + L"\\ProgramData"; },
     [](const std::wstring& r) { return r + L"\\Zo\u00EB\\Temp"; }, InstallResult::kTempFolderOutsideCodePage, true},
};

DWORD WINAPI NoShortName(LPCWSTR, LPWSTR, DWORD) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

// The start-up recovery as the main window runs it, waited for; what it would tell the user.
std::wstring StartupRecoveryNotice() {
  constexpr UINT kEnded = WM_APP + 7;
  HWND notify = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!notify) return L"<no window>";
  StartStartupRecovery(notify, kEnded);
  MSG message{};
  bool ended = false;
  for (const DWORD deadline = GetTickCount() + 120000; !ended && GetTickCount() < deadline;) {
    if (PeekMessageW(&message, notify, kEnded, kEnded, PM_REMOVE))
      ended = true;
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_POSTMESSAGE);
  }
  DestroyWindow(notify);
  return ended ? TakeStartupRecoveryNotice() : L"<the start-up recovery never ended>";
}

// The files below root; the folders are left out, which the install may make and leave empty.
std::vector<std::wstring> FilesBelow(const std::wstring& root) {
  std::vector<std::wstring> files;
  for (const ziptest::SnapshotItem& item : ziptest::TakeSnapshot(root))
    if (!(item.attributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(item.path);
  return files;
}

class UserFoldersTest : public testing::TestWithParam<UserFolders> {
 protected:
  void SetUp() override {
    ASSERT_EQ(base::GetLoginUserName(), L"Zo\u00EB") << "runs as the user Zoë (USER in the test's environment)";
    root_ = test_files::FreshFolder(L"users-" + std::to_wstring(GetCurrentProcessId()));
    const UserFolders& row = GetParam();
    appData_ = row.appData(root_), allUsers_ = row.allUsers(root_), temp_ = row.temp(root_);
    for (const wchar_t* name : {L"APPDATA", L"ALLUSERSPROFILE", L"TEMP", L"TMP"}) previous_.push_back(Variable(name));
    ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", appData_.c_str()));
    ASSERT_TRUE(SetEnvironmentVariableW(L"ALLUSERSPROFILE", allUsers_.c_str()));
    for (const wchar_t* name : {L"TEMP", L"TMP"}) ASSERT_TRUE(SetEnvironmentVariableW(name, (temp_ + L"\\").c_str()));
    ASSERT_TRUE(test_files::MakeFolders(temp_));
    ASSERT_TRUE(test_files::MakeFolders(appData_ + L"\\SketchUp\\SketchUp 2021"));
    if (row.noShortNames) base::shortPathQuery = NoShortName;
  }
  void TearDown() override {
    base::shortPathQuery = ::GetShortPathNameW;
    const wchar_t* names[] = {L"APPDATA", L"ALLUSERSPROFILE", L"TEMP", L"TMP"};
    for (size_t i = 0; i < previous_.size(); ++i) SetEnvironmentVariableW(names[i], previous_[i].c_str());
    ziptest::RemoveTree(root_);
  }
  static std::wstring Variable(const wchar_t* name) {
    wchar_t value[32768] = {};
    GetEnvironmentVariableW(name, value, 32768);
    return value;
  }
  static void PlantPlugIn(const std::wstring& folder) {
    ASSERT_TRUE(test_files::MakeFolders(folder + L"\\vorlin_yun_quillo_toolbar"));
    ASSERT_TRUE(test_files::WriteFile(folder + L"\\vorlin_yun_quillo_toolbar.rb", "loader"));
    ASSERT_TRUE(test_files::WriteFile(folder + L"\\vorlin_yun_quillo_toolbar\\main.rb", "main"));
    ASSERT_TRUE(test_files::WriteFile(folder + kLockName, ""));  // a crash left it
  }

  std::wstring root_, appData_, allUsers_, temp_;
  std::vector<std::wstring> previous_;
};

TEST_P(UserFoldersTest, EachStepDoesItsWorkOrSaysTrulyWhyNot) {
  const UserFolders& row = GetParam();
  const std::wstring folder1 = appData_ + kPlugins, folder2 = allUsers_ + kPlugins;
  SCOPED_TRACE(testing::Message() << "folder 1 of " << folder1.size() << " units, folder 2 of " << folder2.size()
                                  << ", temporary folder of " << temp_.size());
  ASSERT_EQ(GetPluginFolder(kEntry, PluginFolder::kPerUser), folder1) << "the variable is read whole";
  ASSERT_EQ(GetPluginFolder(kEntry, PluginFolder::kAutomatic), folder2);

  // The install, from the package in the temporary folder.
  const std::wstring package = TempPackagePath();
  ASSERT_EQ(package, temp_ + L"\\vorlin_yun_quillo_toolbar.tmp");
  ziptest::WriteBytes(package, ziptest::BuildZip({ziptest::File("vorlin_yun_quillo_toolbar.rb", "v1 loader"),
                                                  ziptest::File("vorlin_yun_quillo_toolbar/main.rb", "v1 main")}));
  const InstallOutcome refusedFirst = PluginsFolderRefusal(kEntry).result != InstallResult::kInstalled
                                          ? PluginsFolderRefusal(kEntry)
                                          : PackagePathRefusal(package);
  EXPECT_EQ(refusedFirst.result, row.install) << "what the download would be refused for beforehand";
  InstallOutcome installed = InstallPackage(kEntry, package);
  EXPECT_EQ(installed.result, row.install) << InstallFailureText(installed, {});
  // The step the program runs after the box, which holds the folder until it ends.
  if (installed.finish) FinishInstall(std::move(*installed.finish), std::atomic<bool>{false});
  if (row.install == InstallResult::kInstalled) {
    EXPECT_EQ(ziptest::ReadBytes(folder2 + L"\\vorlin_yun_quillo_toolbar.rb"), "v1 loader");
    EXPECT_EQ(ziptest::ReadBytes(folder2 + L"\\vorlin_yun_quillo_toolbar\\main.rb"), "v1 main");
  } else {
    EXPECT_FALSE(test_files::Exists(folder2)) << "a refused install made its folder";
    EXPECT_EQ(installed.subject, refusedFirst.subject);
    const bool tempRefused = row.install == InstallResult::kTempFolderTooLong ||
                             row.install == InstallResult::kTempFolderOutsideCodePage;
    EXPECT_EQ(installed.subject, tempRefused ? temp_ : folder2) << "the sentence names the folder at fault";
  }
  DeleteFileW((L"\\\\?\\" + package).c_str());
  if (row.install != InstallResult::kInstalled) {
    EXPECT_EQ(FilesBelow(root_), std::vector<std::wstring>()) << "a refused install left something";
  }

  // The plug-in in both folders, as an earlier program or a copy by hand left it, with the lock
  // files of a crash.
  ASSERT_NO_FATAL_FAILURE(PlantPlugIn(folder1));
  if (row.install != InstallResult::kInstalled) {
    ASSERT_NO_FATAL_FAILURE(PlantPlugIn(folder2));
  }

  {
    driver::BoxAnswerer answerer(GetCurrentProcessId());
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    RunEnvironmentCheck(kEntry, owner);
    DestroyWindow(owner);
    ASSERT_EQ(answerer.Count(), 1u);
    const std::wstring report = answerer.Seen()[0].text;
    EXPECT_NE(report.find(L"、两个插件目录都装有VorlinQuillo安装器"), std::wstring::npos) << "folder 1 was not seen";
    const bool refused = row.install == InstallResult::kPluginsFolderOutsideCodePage ||
                         row.install == InstallResult::kPluginsFolderTooLong;
    EXPECT_EQ(report.find(L"本程序无法安装到该目录") != std::wstring::npos, refused)
        << "the check must say what the install would refuse";
  }

  // 插件目录: folder 1 itself, or the short form of one the file manager could not open.
  const size_t seen = driver::OpenedFolders().size();
  ASSERT_TRUE(ExploreFolder(folder1));
  const std::wstring expected = folder1.size() < MAX_PATH ? folder1 : base::ShortPathOf(folder1);
  EXPECT_EQ(driver::WaitForOpenedFolder(seen), std::optional<std::wstring>(expected));

  EXPECT_EQ(StartupRecoveryNotice(), L"") << "no install was interrupted";

  const UninstallOutcome removed = UninstallPlugin(kEntry, [] { return true; }, HoldForUninstall);
  EXPECT_EQ(UninstallResultText(removed), L"卸载成功！");
  ASSERT_EQ(removed.cleaned.size(), 2u);
  for (const std::wstring& folder : {folder1, folder2}) {
    EXPECT_FALSE(test_files::Exists(folder + L"\\vorlin_yun_quillo_toolbar.rb"));
    EXPECT_FALSE(test_files::Exists(folder + L"\\vorlin_yun_quillo_toolbar"));
  }
  EXPECT_EQ(FilesBelow(root_), std::vector<std::wstring>()) << "a lock file or a copy was left";
}

INSTANTIATE_TEST_SUITE_P(Rows, UserFoldersTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<UserFolders>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
