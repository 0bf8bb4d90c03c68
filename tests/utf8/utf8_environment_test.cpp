// Linked into every program of the UTF-8 build: the run proves nothing unless the manifest took,
// the login name is the Chinese one the build sets and the conversions meet Windows' checks.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/login_user.h"
#include "utf8/windows_conversion_rules.h"

namespace {

TEST(Utf8Build, RunsUnderCodePage65001AsAChineseUser) {
  ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
  EXPECT_EQ(base::GetLoginUserName(), L"张三");
  EXPECT_TRUE(utf8test::WindowsRulesInForce());
}

}  // namespace
