// Making a missing Plugins folder, the shell move it uses, and the temporary folder.
#include <gtest/gtest.h>
#include <windows.h>

#include "install/folder_snapshot.h"
#include "install/ensure_plugins_folder.h"
#include "base/shell_file_op.h"
#include "base/temp_folder.h"
#include "base/text.h"

namespace ziptest {
namespace {

// Runs EnsurePluginsFolder on real folders, then tries the shell move and the temporary-folder
// helper directly. The fixture gives its tests an emptied root and clears the folder named Plugins
// in the temporary folder, where the new folder is staged before it is moved. Most tests therefore
// check two places after the call: the target, and whether the staging folder is gone, untouched
// or never left behind. That staging path is fixed, so two runs at once under one user would
// disturb each other.
bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so without the first
  // test a missing path would pass as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class PluginsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Chinese name takes the paths outside ASCII but stays within code page 936, so the narrow
    // shell move can still name them.
    root_ = L"C:\\vqp\\张三";
    RemoveTree(root_);
    CreateFolders(root_);
    tempPlugins_ = base::GetTempFolder() + L"Plugins";
    RemoveTree(tempPlugins_);
  }
  void TearDown() override {
    RemoveTree(root_);
    RemoveTree(tempPlugins_);
  }

  std::wstring root_;
  std::wstring tempPlugins_;
};

TEST(TempFolder, IsTheSystemsTemporaryPathWithItsBackslash) {
  std::wstring temp = base::GetTempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), L'\\');
  wchar_t expected[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, expected);
  EXPECT_EQ(temp, expected);
  EXPECT_TRUE(IsFolder(temp));
}

TEST_F(PluginsFolderTest, ExistingFolderIsLeftAsItIs) {
  std::wstring folder = root_ + L"\\Plugins";
  CreateFolders(folder);
  WriteBytes(folder + L"\\keep.rb", "keep");
  std::vector<SnapshotItem> before = TakeSnapshot(root_);
  EXPECT_TRUE(EnsurePluginsFolder(folder));
  // Comparing the whole root also catches a stray folder beside Plugins, which a look at keep.rb
  // alone would miss.
  EXPECT_EQ(TakeSnapshot(root_), before);
  EXPECT_FALSE(Exists(tempPlugins_));
}

TEST_F(PluginsFolderTest, MissingParentsAreMadeAndTheTemporaryFolderMovedIn) {
  // Only root_ exists: five parents, AppData down to the inner SketchUp, have to be made before
  // Plugins can be moved in.
  std::wstring folder = root_ + L"\\AppData\\Roaming\\SketchUp\\SketchUp 2021\\SketchUp\\Plugins";
  ASSERT_TRUE(EnsurePluginsFolder(folder));
  EXPECT_TRUE(IsFolder(folder));
  EXPECT_TRUE(TakeSnapshot(folder).empty());
  EXPECT_FALSE(Exists(tempPlugins_));  // moved, not copied
}

TEST_F(PluginsFolderTest, LeftoverTemporaryPluginsFolderIsNotTouchedAndTheFolderMadeInPlace) {
  CreateFolders(tempPlugins_);
  WriteBytes(tempPlugins_ + L"\\left.txt", "left over");
  std::vector<SnapshotItem> leftover = TakeSnapshot(tempPlugins_);
  std::wstring folder = root_ + L"\\SketchUp 2022\\SketchUp\\Plugins";
  ASSERT_TRUE(EnsurePluginsFolder(folder));
  EXPECT_TRUE(IsFolder(folder));
  // left.txt would show up here if the leftover had been moved in as the new folder.
  EXPECT_TRUE(TakeSnapshot(folder).empty());
  EXPECT_EQ(TakeSnapshot(tempPlugins_), leftover);
}

TEST_F(PluginsFolderTest, FolderThatCannotBeMadeFails) {
  WriteBytes(root_ + L"\\SketchUp", "a file where a folder should be");
  const std::vector<std::wstring> folders = {
      root_ + L"\\SketchUp\\SketchUp 2021\\SketchUp\\Plugins",  // a parent is a file
      root_ + L"\\SketchUp",                                     // the folder itself is a file
  };
  for (const std::wstring& folder : folders) {
    SCOPED_TRACE(base::ToAnsiLossy(folder));
    EXPECT_FALSE(EnsurePluginsFolder(folder));
    EXPECT_EQ(ReadBytes(root_ + L"\\SketchUp"), "a file where a folder should be");
    // A staging folder left by a failed call would be a leftover to the next one.
    EXPECT_FALSE(Exists(tempPlugins_));
  }
}

// Made through the wide interface in place: the shell's code-page move cannot name it.
TEST_F(PluginsFolderTest, FolderOutsideTheCodePageIsMadeInPlace) {
  std::wstring folder = root_ + L"\\\u0E01\\Plugins";  // Thai: not in code page 936
  ASSERT_TRUE(EnsurePluginsFolder(folder));
  EXPECT_TRUE(IsFolder(folder));
  EXPECT_TRUE(TakeSnapshot(folder).empty());
  EXPECT_FALSE(Exists(tempPlugins_));
}

TEST_F(PluginsFolderTest, ShellMoveMovesAFolderWithItsContent) {
  CreateFolders(root_ + L"\\from\\inner");
  WriteBytes(root_ + L"\\from\\inner\\x.rb", "x");
  // "to" does not exist yet, so the folder is renamed and inner lands in to\inner, not in
  // to\from\inner.
  EXPECT_EQ(base::MoveShellItem(Narrow(root_ + L"\\from"), Narrow(root_ + L"\\to")), 0);
  EXPECT_FALSE(Exists(root_ + L"\\from"));
  EXPECT_EQ(ReadBytes(root_ + L"\\to\\inner\\x.rb"), "x");
}

TEST_F(PluginsFolderTest, ShellMoveRefusesPathsThatDoNotFitOrWiden) {
  CreateFolders(root_ + L"\\from");
  std::string from = Narrow(root_ + L"\\from");
  std::string to = Narrow(root_ + L"\\to");
  // The length is to.size() + kShellPathListSize, so the path exceeds the list whatever the root's
  // length.
  std::string tooLong = to + "\\" + std::string((base::kShellPathListSize - 1), 'a');
  EXPECT_NE(base::MoveShellItem(from, tooLong), 0);
  EXPECT_NE(base::MoveShellItem(tooLong, to), 0);
  // Far below the list's size, yet past what the shell's operation can take without overrunning.
  EXPECT_EQ(base::MoveShellItem(from, to + "\\" + std::string(600, 'b')), ERROR_FILENAME_EXCED_RANGE);
  // As a wildcard this would match "from" and move it.
  EXPECT_NE(base::MoveShellItem(Narrow(root_ + L"\\fr*"), to), 0);
  // The shell reads its source as a list separated by NULs, so this would name two items. The
  // explicit one-character string is needed because a "\0" literal would append nothing.
  EXPECT_NE(base::MoveShellItem(from + std::string(1, '\0') + "x", to), 0);
  EXPECT_NE(base::MoveShellItem("", to), 0);
  // One check at the end covers all the calls above, since a move that got through would have
  // taken "from" away.
  EXPECT_TRUE(IsFolder(root_ + L"\\from"));
  EXPECT_FALSE(Exists(root_ + L"\\to"));
}

}  // namespace
}  // namespace ziptest
