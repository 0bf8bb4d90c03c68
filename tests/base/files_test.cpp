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
  // Nine folders of 30 characters: a path past MAX_PATH below the test folder.
  static std::wstring Deep() {
    std::wstring deep;
    for (int i = 0; i < 9; ++i) deep += (i ? L"\\" : L"") + std::wstring(30, static_cast<wchar_t>(L'a' + i));
    return deep;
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

// The wide interface takes every name whole, and the long form every length: none of these is
// found through the code page (Wine gives "?" for the characters it lacks) or a plain path.
TEST_F(FileExistsTest, NamesTheCodePageCannotHoldAndPathsPastMaxPathAreFound) {
  const std::wstring names[] = {
      L"SketchUp \u0E01", L"Zo\u00EB", L"\u0141ukasz", L"\uAE40\uBBFC\uC218", L"\U00020000", L"x\U0001F600", Deep(),
  };
  for (const std::wstring& name : names) {
    const std::wstring folder = temp_ / name;
    SCOPED_TRACE(testing::Message() << folder.size() << " units, last " << int(folder.back()));
    vqtest::MakeFile(folder + L"\\vorlin_yun_quillo_toolbar.rb");
    EXPECT_TRUE(base::FolderExists(folder));
    EXPECT_TRUE(base::PathExists(folder + L"\\vorlin_yun_quillo_toolbar.rb"));
    EXPECT_FALSE(base::FolderExists(folder + L"\\vorlin_yun_quillo_toolbar.rb"));
    EXPECT_FALSE(base::PathExists(folder + L"\\missing.rb"));
  }
  EXPECT_GT((temp_ / Deep()).size(), size_t{MAX_PATH});
}

}  // namespace
