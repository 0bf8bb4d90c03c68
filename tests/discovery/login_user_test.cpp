// Built once per login name: Wine answers GetUserNameW with the USER its process started with,
// so each executable is started with one (VQ_USER_CASE picks the row).
#include <gtest/gtest.h>

#include "discovery/discovery_fixture.h"
#include "base/login_user.h"
#include "discovery/plugin_folders.h"
#include "base/text.h"

namespace {

// The automatic choice, below the test's APPDATA (Roaming) and ALLUSERSPROFILE (ProgramData).
const wchar_t kPerUser[] = L"Roaming\\SketchUp\\SketchUp 2021\\SketchUp\\Plugins";
const wchar_t kAllUsers[] = L"ProgramData\\SketchUp\\SketchUp 2021\\SketchUp\\Plugins";

struct UserCase {
  std::wstring name;  // what base::GetLoginUserName answers
  const wchar_t* automaticFolder;
};

const UserCase kCases[] = {
    {L"alice", kPerUser},
    {L"张三", kAllUsers},
    {L"Jos\u00E9", kAllUsers},
    {std::wstring(254, L'u'), kPerUser},  // fits the 255-unit buffer with its null
    {L"", kPerUser},                       // 255 letters do not fit: no name
};

TEST(LoginUserTest, NameAndAutomaticFolder) {
  const UserCase& c = kCases[VQ_USER_CASE];
  EXPECT_EQ(base::GetLoginUserName(), c.name);

  vqtest::TempFolder temp;
  vqtest::SetVariable(L"APPDATA", temp / L"Roaming");
  vqtest::SetVariable(L"ALLUSERSPROFILE", temp / L"ProgramData");
  EXPECT_EQ(GetPluginFolder(L"SketchUp 2021", PluginFolder::kAutomatic), temp / c.automaticFolder);
}

}  // namespace
