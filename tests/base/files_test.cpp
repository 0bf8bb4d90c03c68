#include "base/files.h"

#include <gtest/gtest.h>

#include "discovery/discovery_fixture.h"

namespace {

class FileExistsTest : public testing::Test {
 protected:
  void SetUp() override {
    vqtest::MakeFile(temp_ / L"plugin.rb");
    vqtest::MakeFolder(temp_ / L"Plugins");
    vqtest::MakeFile(temp_ / L"草图大师\\说明.txt");
    vqtest::MakeFolder(temp_ / L"SketchUp \u0E01");  // Thai: no form in code page 936
  }
  vqtest::TempFolder temp_;
};

struct ExistsCase {
  const wchar_t* name;  // below the test folder; nullptr for the folder itself
  bool path;
  bool folder;
};

TEST_F(FileExistsTest, FindsFilesAndFoldersByTheirExactPath) {
  const ExistsCase cases[] = {
      {nullptr, true, true},
      {L"plugin.rb", true, false},
      {L"Plugins", true, true},
      {L"PLUGIN.RB", true, false},  // the file system ignores case
      {L"草图大师", true, true},  // held by the code page, so narrowed and found
      {L"草图大师\\说明.txt", true, false},
      {L"missing.rb", false, false},
      {L"missing\\plugin.rb", false, false},
  };
  for (const ExistsCase& c : cases) {
    const std::wstring path = c.name ? temp_ / c.name : temp_.path();
    SCOPED_TRACE(testing::Message() << path);
    EXPECT_EQ(base::PathExists(path), c.path);
    EXPECT_EQ(base::FolderExists(path), c.folder);
  }
}

TEST_F(FileExistsTest, WildcardsAndNullsNeverMatchSomethingElse) {
  // Each of these would find an existing entry if it reached the search as it stands.
  const std::wstring paths[] = {
      temp_ / L"*",
      temp_ / L"plugin.r?",
      temp_ / L"Plug*",
      temp_ / L"?lugins",
      temp_ / std::wstring(L"plugin.rb\0.bak", 14),
      L"",
  };
  for (const std::wstring& path : paths) {
    SCOPED_TRACE(testing::Message() << path << " (" << path.size() << " units)");
    EXPECT_FALSE(base::PathExists(path));
    EXPECT_FALSE(base::FolderExists(path));
  }
}

TEST_F(FileExistsTest, APathTheCodePageCannotHoldIsNotFound) {
  ASSERT_EQ(GetACP(), 936u);
  const std::wstring thai = temp_ / L"SketchUp \u0E01";
  ASSERT_TRUE(vqtest::ExistsWide(thai));
  EXPECT_FALSE(base::PathExists(thai));
  EXPECT_FALSE(base::FolderExists(thai));
}

}  // namespace
