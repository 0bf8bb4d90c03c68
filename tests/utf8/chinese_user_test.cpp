// A Chinese user on a system with the UTF-8 option: the program's own profile, temporary folder and
// paths, found, checked and installed into through the code-page interfaces, as the program does.
#include <windows.h>

#include <algorithm>
#include <atomic>

#include <gtest/gtest.h>

#include "base/text.h"
#include "discovery/plugin_folders.h"
#include "discovery/version_list.h"
#include "driver/box_answerer.h"
#include "install/folder_snapshot.h"
#include "install/install_package.h"
#include "install/package_download.h"
#include "install/zip_builder.h"
#include "maintenance/environment_check.h"
#include "support/kit_environment.h"

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new vqtest::KitEnvironment);

// Read through the wide interface, so that the setup does not depend on what is under test.
std::wstring WideVariable(const wchar_t* name) {
  wchar_t value[1024] = {};
  DWORD n = GetEnvironmentVariableW(name, value, 1024);
  return n > 0 && n < 1024 ? value : L"";
}

std::wstring PerUserPlugins(const std::wstring& entry) {
  return WideVariable(L"APPDATA") + L"\\SketchUp\\" + entry + L"\\SketchUp\\Plugins";
}

TEST(ChineseUserUnderUtf8, FindsTheVersionFoldersInTheProfile) {
  const std::wstring root = WideVariable(L"APPDATA") + L"\\SketchUp\\";
  ASSERT_NE(root.find(L"张三"), std::wstring::npos) << "the profile is named after the user";
  for (const wchar_t* entry : {L"SketchUp 2021", L"SketchUp 2022 中文版"}) ziptest::CreateFolders(root + entry);
  std::vector<std::wstring> found = FindFolderVersions(DataRoot::kPerUser);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::wstring>{L"SketchUp 2021", L"SketchUp 2022 中文版"}));
  EXPECT_EQ(GetPluginFolder(L"SketchUp 2022 中文版", PluginFolder::kPerUser), PerUserPlugins(L"SketchUp 2022 中文版"));
}

TEST(ChineseUserUnderUtf8, EnvironmentCheckSeesTheLoaderInPluginFolder1) {
  const std::wstring entry = L"SketchUp 2021";
  ziptest::CreateFolders(PerUserPlugins(entry));
  ziptest::WriteBytes(PerUserPlugins(entry) + L"\\" + kLoaderFileName, "loader");
  driver::BoxAnswerer answerer(GetCurrentProcessId());
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  RunEnvironmentCheck(entry, owner);
  DestroyWindow(owner);
  ASSERT_EQ(answerer.Count(), 1u);
  EXPECT_EQ(answerer.Seen()[0].text,
            L"1、计算机用户名有中文，请勿安装到插件目录1(助手安装会自动判断)\r\n\r\n"
            L"2、计算机用户名有中文，插件目录1已装VorlinQuillo安装器，需卸载并装至插件目录2\r\n\r\n");
}

TEST(ChineseUserUnderUtf8, InstallsAPackageWithChineseNamesFromTheTemporaryFolder) {
  // The test prefix keeps the temporary folder of the user who made it; Windows gives each user
  // one in the profile.
  const std::wstring temp = WideVariable(L"USERPROFILE") + L"\\Temp";
  ziptest::CreateFolders(temp);
  for (const wchar_t* name : {L"TMP", L"TEMP"}) ASSERT_TRUE(SetEnvironmentVariableW(name, temp.c_str()));
  const std::wstring package = TempPackagePath();
  ASSERT_NE(package.find(L"张三"), std::wstring::npos) << "the temporary folder is the user's";
  using ziptest::File;
  using ziptest::Utf8;
  ziptest::ZipEntry flagged = File(Utf8(L"vorlin_yun_quillo_toolbar/图标/工具栏.rb"), "flagged");
  flagged.utf8 = true;
  // Without the flag a name is in the ANSI code page, which is UTF-8 here.
  ziptest::ZipEntry unflagged = File(Utf8(L"vorlin_yun_quillo_toolbar/说明.txt"), "unflagged");
  ziptest::WriteBytes(package,
                      ziptest::BuildZip({File("vorlin_yun_quillo_toolbar.rb", "loader"), flagged, unflagged}));

  // A Chinese user name sends the automatic choice to plug-in folder 2.
  const std::wstring entry = L"SketchUp 2022 中文版";
  const std::wstring plugins = WideVariable(L"ALLUSERSPROFILE") + L"\\SketchUp\\" + entry + L"\\SketchUp\\Plugins";
  InstallOutcome outcome = InstallPackage(entry, package);
  EXPECT_EQ(outcome.result, InstallResult::kInstalled) << static_cast<int>(outcome.extractStatus);
  // The step the program runs after the box, which holds the folder until it ends.
  if (outcome.finish) FinishInstall(std::move(*outcome.finish), std::atomic<bool>{false});
  EXPECT_EQ(ziptest::ReadBytes(plugins + L"\\vorlin_yun_quillo_toolbar.rb"), "loader");
  EXPECT_EQ(ziptest::ReadBytes(plugins + L"\\vorlin_yun_quillo_toolbar\\图标\\工具栏.rb"), "flagged");
  EXPECT_EQ(ziptest::ReadBytes(plugins + L"\\vorlin_yun_quillo_toolbar\\说明.txt"), "unflagged");
  EXPECT_TRUE(IsPluginInstalled(entry, PluginFolder::kAllUsers));
}

}  // namespace
