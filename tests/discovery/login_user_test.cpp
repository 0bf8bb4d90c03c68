// Built once per login name: Wine answers GetUserNameW with the USER its process started with,
// so each executable is started with one (VQ_USER_CASE picks the row).
#include <gtest/gtest.h>

#include "discovery/discovery_fixture.h"
#include "discovery/login_user.h"
#include "discovery/plugin_folders.h"
#include "ui/text.h"

namespace {

struct UserCase {
  std::wstring name;  // what GetLoginUserName answers
  int automaticFolder;
};

const UserCase kCases[] = {
    {L"alice", kPerUserFolder},
    {L"张三", kAllUsersFolder},
    {L"Jos\u00E9", kAllUsersFolder},
    {std::wstring(254, L'u'), kPerUserFolder},  // fits the 255-unit buffer with its null
    {L"", kPerUserFolder},                       // 255 letters do not fit: no name
};

TEST(LoginUserTest, NameAndAutomaticFolder) {
  ui::UseUserDefaultLocale();
  const UserCase& c = kCases[VQ_USER_CASE];
  EXPECT_EQ(GetLoginUserName(), c.name);

  vqtest::TempFolder temp;
  vqtest::SetVariable("APPDATA", temp / L"Roaming");
  vqtest::SetVariable("ALLUSERSPROFILE", temp / L"ProgramData");
  EXPECT_EQ(GetPluginFolder(L"SketchUp 2021", kAutomaticFolder), GetPluginFolder(L"SketchUp 2021", c.automaticFolder));
  EXPECT_NE(GetPluginFolder(L"SketchUp 2021", kPerUserFolder), GetPluginFolder(L"SketchUp 2021", kAllUsersFolder));
}

}  // namespace
