/*
 * Checks how a version entry and a folder choice become a Plugins path, and when the plug-in
 * counts as installed there. The fixture points APPDATA and ALLUSERSPROFILE into a temporary
 * folder before each of its tests; a test then changes the variables or places loader files, and
 * compares the answers of GetPluginFolder and IsPluginInstalled. The variables belong to the whole
 * process, so a test that changes them relies on the next SetUp to set them again. The character
 * test needs none of this and runs without the fixture.
 */
#include "discovery/plugin_folders.h"

#include <gtest/gtest.h>

#include "discovery/discovery_fixture.h"
#include "base/text.h"

namespace {

class PluginFoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    vqtest::SetVariable(L"APPDATA", temp_ / L"Roaming");
    vqtest::SetVariable(L"ALLUSERSPROFILE", temp_ / L"ProgramData");
  }
  // Spells the path out by hand, so the tested code is not checked against itself: 1 gives the
  // folder below APPDATA, any other number the one below ALLUSERSPROFILE.
  std::wstring Folder(int which, const std::wstring& entry) const {
    return temp_ / ((which == 1 ? L"Roaming\\SketchUp\\" : L"ProgramData\\SketchUp\\") + entry + L"\\SketchUp\\Plugins");
  }
  vqtest::TempFolder temp_;
};

TEST_F(PluginFoldersTest, BuildsBothFoldersFromTheVariablesAndTheWholeEntry) {
  struct Case {
    const wchar_t* appData;
    const wchar_t* entry;
    PluginFolder choice;
    const wchar_t* folder;
  };
  // Stays the same for all rows; only APPDATA changes, so the last row shows that its absence
  // leaves the all-users folder alone.
  vqtest::SetVariable(L"ALLUSERSPROFILE", L"C:\\ProgramData");
  const Case cases[] = {
      {L"C:\\users\\ann\\AppData\\Roaming", L"SketchUp 2021", PluginFolder::kPerUser,
       L"C:\\users\\ann\\AppData\\Roaming\\SketchUp\\SketchUp 2021\\SketchUp\\Plugins"},
      {L"C:\\users\\ann\\AppData\\Roaming", L"SketchUp 2021", PluginFolder::kAllUsers, L"C:\\ProgramData\\SketchUp\\SketchUp 2021\\SketchUp\\Plugins"},
      {L"C:\\users\\ann\\AppData\\Roaming", L"Viewer for SketchUp", PluginFolder::kPerUser,
       L"C:\\users\\ann\\AppData\\Roaming\\SketchUp\\Viewer for SketchUp\\SketchUp\\Plugins"},
      // Outside the code page: read whole, not with "?" for the character.
      {L"C:\\users\\Zo\u00EB\\AppData\\Roaming", L"SketchUp 2021", PluginFolder::kPerUser,
       L"C:\\users\\Zo\u00EB\\AppData\\Roaming\\SketchUp\\SketchUp 2021\\SketchUp\\Plugins"},
      // Not set: no folder, rather than one at the root of the current drive.
      {L"", L"SketchUp 2021", PluginFolder::kPerUser, L""},
      {L"", L"SketchUp 2021", PluginFolder::kAllUsers, L"C:\\ProgramData\\SketchUp\\SketchUp 2021\\SketchUp\\Plugins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "APPDATA of " << wcslen(c.appData) << " units, choice " << static_cast<int>(c.choice));
    vqtest::SetVariable(L"APPDATA", c.appData);
    EXPECT_EQ(GetPluginFolder(c.entry, c.choice), c.folder);
  }
}

// A loader file at the root of the current drive is not the plug-in of a folder whose variable
// is missing; the variable's name is the one the automatic choice would take.
TEST_F(PluginFoldersTest, WithoutItsVariableAFolderHoldsNothing) {
  wchar_t previous[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  // With an empty variable, a path put together carelessly would start with "\SketchUp" and
  // resolve on the current drive. The first two characters of the temporary path, such as "C:",
  // name the drive where the decoy goes, and the current directory is moved to that drive below.
  const std::wstring root = temp_.path().substr(0, 2) + L"\\SketchUp";
  // The whole folder is deleted at the end, so the test must stop here if one was there before.
  ASSERT_FALSE(vqtest::ExistsWide(root));
  vqtest::MakeFile(root + L"\\SketchUp 2021\\SketchUp\\Plugins\\vorlin_yun_quillo_toolbar.rb");
  ASSERT_TRUE(SetCurrentDirectoryW(temp_.path().c_str()));
  vqtest::SetVariable(L"ALLUSERSPROFILE", L"");
  EXPECT_EQ(GetPluginFolder(L"SketchUp 2021", PluginFolder::kAllUsers), L"");
  EXPECT_FALSE(IsPluginInstalled(L"SketchUp 2021", PluginFolder::kAllUsers));
  // APPDATA is still set here but its folder holds no loader, so neither place can satisfy the
  // automatic choice.
  EXPECT_FALSE(IsPluginInstalled(L"SketchUp 2021", PluginFolder::kAutomatic));
  vqtest::SetVariable(L"APPDATA", L"");
  EXPECT_FALSE(IsPluginInstalled(L"SketchUp 2021", PluginFolder::kPerUser));
  // Windows does not delete a process's current directory, so it must leave the temporary folder
  // before the fixture removes that.
  SetCurrentDirectoryW(previous);
  vqtest::RemoveTree(root);

  EXPECT_STREQ(PluginFolderVariable(PluginFolder::kPerUser), L"APPDATA");
  EXPECT_STREQ(PluginFolderVariable(PluginFolder::kAllUsers), L"ALLUSERSPROFILE");
}


TEST(HasNonAsciiCharTest, CountsCodeUnitsAbove128) {
  struct Case {
    std::wstring text;
    bool nonAscii;
  };
  // The boundary lies one above ASCII's end: 0x80 (128) does not count yet, 0x81 (129) does.
  // 0xFFFF would be -1 as a signed 16-bit number, so that row catches a signed comparison.
  const Case cases[] = {
      {L"", false},
      {L"alice", false},
      {std::wstring(1, wchar_t(0x7F)), false},
      {std::wstring(1, wchar_t(0x80)), false},
      {L"ab" + std::wstring(1, wchar_t(0x80)) + L"cd", false},
      {std::wstring(1, wchar_t(0x81)), true},
      {L"Jos\u00E9", true},
      {L"张三", true},
      {L"ann" + std::wstring(1, wchar_t(0xFFFF)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "last unit " << (c.text.empty() ? -1 : int(c.text.back())));
    EXPECT_EQ(base::HasNonAsciiChar(c.text), c.nonAscii);
  }
}

TEST_F(PluginFoldersTest, InstalledWhereTheLoaderFileIs) {
  struct Case {
    const char* name;
    bool inFolder1, inFolder2;
    bool which0, which1, which2;
  };
  // The automatic choice, in the which0 column, is true as soon as either folder holds the loader;
  // the other two answer for their own folder alone.
  const Case cases[] = {
      {"nowhere", false, false, false, false, false},
      {"folder 1 only", true, false, true, true, false},
      {"folder 2 only", false, true, true, false, true},
      {"both", true, true, true, true, true},
  };
  const std::wstring entry = L"SketchUp 2021";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Loader files of the row before would otherwise still be found.
    vqtest::RemoveTree(temp_ / L"Roaming");
    vqtest::RemoveTree(temp_ / L"ProgramData");
    if (c.inFolder1) vqtest::MakeFile(Folder(1, entry) + L"\\" + kLoaderFileName);
    if (c.inFolder2) vqtest::MakeFile(Folder(2, entry) + L"\\" + kLoaderFileName);
    EXPECT_EQ(IsPluginInstalled(entry, PluginFolder::kAutomatic), c.which0);
    EXPECT_EQ(IsPluginInstalled(entry, PluginFolder::kPerUser), c.which1);
    EXPECT_EQ(IsPluginInstalled(entry, PluginFolder::kAllUsers), c.which2);
    EXPECT_FALSE(IsPluginInstalled(L"SketchUp 2022", PluginFolder::kAutomatic));  // the entry is part of the path
  }
}

TEST_F(PluginFoldersTest, OnlyTheLoaderNameCounts) {
  const std::wstring entry = L"SketchUp 2021";
  vqtest::MakeFolder(Folder(1, entry) + L"\\" + kLoaderFileName);  // a directory of that name counts
  vqtest::MakeFolder(Folder(2, entry) + L"\\" + kPluginSubfolderName);  // the plug-in's folder alone does not
  // A loader one level too deep does not count either: it must lie directly in the Plugins folder.
  vqtest::MakeFile(Folder(2, entry) + L"\\" + kPluginSubfolderName + L"\\" + kLoaderFileName);
  EXPECT_TRUE(IsPluginInstalled(entry, PluginFolder::kPerUser));
  EXPECT_FALSE(IsPluginInstalled(entry, PluginFolder::kAllUsers));
}

}  // namespace
