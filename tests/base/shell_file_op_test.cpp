// base::DeleteFolderTree against real folders: what it removes, what it refuses, and a held file.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include <gtest/gtest.h>

#include "maintenance/file_fixture.h"
#include "base/shell_file_op.h"
#include "base/text.h"

namespace {

using test_files::Exists;
using test_files::FreshFolder;
using test_files::MakeFolders;
using test_files::WriteFile;

constexpr unsigned short kSilent = FOF_SILENT | FOF_NOCONFIRMATION;

std::string Ansi(const std::wstring& path) { return base::ToAnsi(path).value(); }

// A small plug-in-like tree: files at two levels and an empty folder.
std::wstring MakeTree(const std::wstring& root) {
  EXPECT_TRUE(MakeFolders(root + L"\\icons\\large"));
  EXPECT_TRUE(MakeFolders(root + L"\\empty"));
  EXPECT_TRUE(WriteFile(root + L"\\main.rb"));
  EXPECT_TRUE(WriteFile(root + L"\\icons\\large\\a.png"));
  return root;
}

TEST(DeleteFolderTree, RemovesTheFolderWithEverythingInIt) {
  const std::wstring base = FreshFolder(L"removes");
  const std::wstring tree = MakeTree(base + L"\\vorlin_yun_quillo_toolbar");
  WriteFile(base + L"\\neighbour.rb");

  EXPECT_EQ(base::DeleteFolderTree(Ansi(tree), kSilent), 0);
  EXPECT_FALSE(Exists(tree));
  EXPECT_TRUE(Exists(base + L"\\neighbour.rb"));
}

TEST(DeleteFolderTree, RemovesAFolderWithAChineseNameInTheAnsiCodePage) {
  const std::wstring tree = MakeTree(FreshFolder(L"chinese") + L"\\草图插件");
  ASSERT_TRUE(base::ToAnsi(tree).has_value()) << "runs under code page 936";
  EXPECT_EQ(base::DeleteFolderTree(Ansi(tree), kSilent), 0);
  EXPECT_FALSE(Exists(tree));
}

TEST(DeleteFolderTree, FailsAndKeepsTheFolderWhileAFileInsideIsHeldOpen) {
  const std::wstring tree = MakeTree(FreshFolder(L"held") + L"\\tree");
  {
    base::UniqueFile held = test_files::HoldOpen(tree + L"\\icons\\large\\a.png");
    ASSERT_TRUE(held);
    EXPECT_NE(base::DeleteFolderTree(Ansi(tree), kSilent), 0);
    EXPECT_TRUE(Exists(tree + L"\\icons\\large\\a.png"));
  }
  EXPECT_EQ(base::DeleteFolderTree(Ansi(tree), kSilent), 0) << "once the file is let go";
  EXPECT_FALSE(Exists(tree));
}

// Cut to fit, a path of the folder followed by separators would still name the folder: a path
// too long for the shell is refused whole. (Wine's shell crashes on paths of about 570 bytes.)
TEST(DeleteFolderTree, RefusesAPathOfMaxPathBytesOrMoreInsteadOfCuttingIt) {
  const std::wstring tree = MakeTree(FreshFolder(L"long") + L"\\victim");
  const std::string folder = Ansi(tree);
  for (size_t length : {size_t{MAX_PATH}, size_t{600}, size_t{3000}, size_t{3001}, size_t{8000}}) {
    const std::string path = folder + std::string(length - folder.size(), '\\');
    ASSERT_EQ(path.size(), length);
    EXPECT_EQ(base::DeleteFolderTree(path, kSilent), ERROR_FILENAME_EXCED_RANGE) << length;
    EXPECT_TRUE(Exists(tree + L"\\main.rb")) << length;
  }
}

TEST(DeleteFolderTree, TakesPathsUpToOneByteBelowMaxPath) {
  const std::wstring base = FreshFolder(L"longest");
  std::wstring tree = base + L"\\";
  tree += std::wstring(240 - tree.size(), L'n');  // about the longest folder CreateDirectory makes
  MakeTree(tree);
  EXPECT_EQ(base::DeleteFolderTree(Ansi(tree), kSilent), 0);
  EXPECT_FALSE(Exists(tree));

  std::string missing = Ansi(base) + "\\";
  missing += std::string(MAX_PATH - 1 - missing.size(), 'm');
  EXPECT_NE(base::DeleteFolderTree(missing, kSilent), ERROR_FILENAME_EXCED_RANGE) << "handed to the shell";
}

TEST(DeleteFolderTree, RefusesPathsThatWouldNameMoreThanOneFolder) {
  const std::wstring base = FreshFolder(L"refused");
  const std::wstring first = MakeTree(base + L"\\plugin1");
  const std::wstring second = MakeTree(base + L"\\plugin2");
  const std::string cases[] = {
      Ansi(base) + "\\plugin*",
      Ansi(base) + "\\plugin?",
      Ansi(first) + std::string(1, '\0') + Ansi(second),  // a zero byte would make a list of two
      "",
  };
  for (const std::string& path : cases) {
    EXPECT_NE(base::DeleteFolderTree(path, kSilent), 0) << path.c_str();
    EXPECT_TRUE(Exists(first + L"\\main.rb"));
    EXPECT_TRUE(Exists(second + L"\\main.rb"));
  }
}

TEST(DeleteFolderTree, ReportsAMissingFolder) {
  EXPECT_NE(base::DeleteFolderTree(Ansi(FreshFolder(L"missing") + L"\\nothing-here"), kSilent), 0);
}

}  // namespace
