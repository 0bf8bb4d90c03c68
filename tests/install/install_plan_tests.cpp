// The plan alone: a package's listing and the Plugins folder as it is give what the install will
// do, before anything is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/reached_path.h"
#include "install/archive/install_plan.h"
#include "install/archive/zip_reader.h"
#include "install/extract_fixture.h"

namespace ziptest {
namespace {

constexpr char kFolder[] = "vorlin_yun_quillo_toolbar";

// The part of a PlannedFile that the tests compare; size and checksum are left out. replaces is
// about a file at the final path being replaced singly, so it stays false for a swapped file even
// when the earlier folder has one of that name.
struct FileRow {
  std::string path;
  bool replaces;
  bool swapped;
};

// Takes a real package file through listing and planning and stops there, so a test sees the plan
// without an extraction.
class PlanTest : public ExtractTest {
 protected:
  // The plan for entries over the Plugins folder as the fixture (or the test) left it.
  ExtractResult Plan(const std::vector<ZipEntry>& entries, InstallPlan& plan) {
    WriteBytes(package_, BuildZip(entries));
    UniqueArchive archive(unzOpen64(Narrow(package_).c_str()));
    // EXPECT rather than ASSERT, which can only be used in a function returning void.
    EXPECT_TRUE(archive);
    unz_global_info64 global{};
    unzGetGlobalInfo64(archive.get(), &global);
    std::vector<PackageEntry> listed;
    // A refused listing returns before PlanInstall and leaves the caller's plan as it was.
    if (ExtractResult result = ListPackageEntries(archive.get(), global.number_entry, nullptr, listed); !result)
      return result;
    std::optional<base::ResolvedFolder> root = base::ResolvedFolder::Resolve(plugins_);
    EXPECT_TRUE(root);
    return PlanInstall(*root, listed, PluginsAnsi() + "\\", plan);
  }

  static std::vector<FileRow> Rows(const InstallPlan& plan) {
    std::vector<FileRow> rows;
    for (const PlannedFile& file : plan.files) rows.push_back({file.path, file.replaces, file.swapped});
    return rows;
  }

  // One file beside the plug-in's folder and two in different subfolders, so a plan has rows of
  // both kinds. The names use the zip's forward slashes; the planned paths come out with
  // backslashes.
  static std::vector<ZipEntry> Package() {
    return {File("vorlin_yun_quillo_toolbar.rb", "new loader"), File("vorlin_yun_quillo_toolbar/core/main.rb", "main"),
            File("vorlin_yun_quillo_toolbar/ui/bar.rb", "bar")};
  }
};

// The sizes are compared first, which keeps expected[i] in range. Order counts: the same rows in
// another order do not match.
MATCHER_P(RowsAre, expected, "") {
  if (arg.size() != expected.size()) return false;
  for (size_t i = 0; i < arg.size(); ++i)
    if (arg[i].path != expected[i].path || arg[i].replaces != expected[i].replaces ||
        arg[i].swapped != expected[i].swapped)
      return false;
  return true;
}

TEST_F(PlanTest, AFreshInstallWritesTheFolderWholeAsASibling) {
  // The fixture leaves an earlier loader and core file; with them gone, nothing can be replaced or
  // carried.
  RemoveTree(plugins_);
  CreateFolders(plugins_);
  InstallPlan plan;
  ASSERT_TRUE(Plan(Package(), plan));

  EXPECT_EQ(plan.swapFolder, kFolder);
  EXPECT_FALSE(plan.swapHadEarlier);
  EXPECT_TRUE(plan.earlierFiles.empty());
  EXPECT_TRUE(plan.carriedFiles.empty());
  // The loader lies outside the folder, so it is not part of the swap. The other rows name their
  // final paths, although they are first written under the sibling.
  const std::vector<FileRow> expected{{"vorlin_yun_quillo_toolbar.rb", false, false},
                                      {"vorlin_yun_quillo_toolbar\\core\\main.rb", false, true},
                                      {"vorlin_yun_quillo_toolbar\\ui\\bar.rb", false, true}};
  EXPECT_THAT(Rows(plan), RowsAre(expected));
  // The comparison is ordered: the sibling itself comes before its subfolders.
  const std::vector<std::string> folders{"vorlin_yun_quillo_toolbar.vq-new", "vorlin_yun_quillo_toolbar.vq-new\\core",
                                         "vorlin_yun_quillo_toolbar.vq-new\\ui"};
  EXPECT_EQ(plan.createdFolders, folders);
  // Nothing was written for it.
  EXPECT_EQ(GetFileAttributesW(Plugins(L"vorlin_yun_quillo_toolbar.vq-new").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PlanTest, AnUpdateSwapsTheFolderAndCarriesWhatThePackageDoesNotName) {
  // Gives the earlier folder one file that the package also names, beside the fixture's
  // core\old.rb, which it does not.
  WriteBytes(Plugins(L"vorlin_yun_quillo_toolbar\\core\\main.rb"), "old main");
  InstallPlan plan;
  ASSERT_TRUE(Plan(Package(), plan));

  EXPECT_EQ(plan.swapFolder, kFolder);
  EXPECT_TRUE(plan.swapHadEarlier);
  EXPECT_EQ(plan.earlierFolders, std::vector<std::string>{"core"});
  // Sorted in a copy, so the test does not depend on the order in which the folder was listed.
  std::vector<std::string> earlier = plan.earlierFiles;
  std::sort(earlier.begin(), earlier.end());
  EXPECT_EQ(earlier, (std::vector<std::string>{"core\\main.rb", "core\\old.rb"}));
  // The earlier files less those the package names: main.rb and old.rb less main.rb leaves old.rb.
  // These paths are relative to the swapped folder, not to Plugins.
  EXPECT_EQ(plan.carriedFiles, std::vector<std::string>{"core\\old.rb"});
  // The loader replaces the earlier one; the folder's files are written new into the sibling.
  const std::vector<FileRow> expected{{"vorlin_yun_quillo_toolbar.rb", true, false},
                                      {"vorlin_yun_quillo_toolbar\\core\\main.rb", false, true},
                                      {"vorlin_yun_quillo_toolbar\\ui\\bar.rb", false, true}};
  EXPECT_THAT(Rows(plan), RowsAre(expected));
}

// Either obstacle rules out the folder swap, and the plan must then treat the folder's files as it
// does the loader.
TEST_F(PlanTest, ATakenSiblingNameOrAHeldUserFileWritesFileByFile) {
  struct Case {
    const char* what;
    bool takeSibling;
    bool holdUserFile;
  };
  for (const Case c : {Case{"sibling name taken", true, false}, Case{"user file held", false, true}}) {
    SCOPED_TRACE(c.what);
    // The test framework has already run SetUp once. Running it again for each case, paired with
    // the TearDown below, keeps the sibling taken in the first case from deciding the second.
    SetUp();
    WriteBytes(Plugins(L"vorlin_yun_quillo_toolbar\\core\\main.rb"), "old main");
    if (c.takeSibling) TakeFreshSiblingName();
    // Declared outside the if so that the handle stays open while the plan is made. It shares
    // reading but not deletion, and an open file inside a folder stops that folder's rename.
    base::UniqueFile held;
    if (c.holdUserFile)
      held.reset(CreateFileW(Plugins(kOldCoreFile).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                             nullptr));
    InstallPlan plan;
    ASSERT_TRUE(Plan(Package(), plan));

    EXPECT_TRUE(plan.swapFolder.empty());
    EXPECT_TRUE(plan.carriedFiles.empty());
    // Unlike in the swap, main.rb now replaces the earlier file in place, and bar.rb is simply
    // new.
    const std::vector<FileRow> expected{{"vorlin_yun_quillo_toolbar.rb", true, false},
                                        {"vorlin_yun_quillo_toolbar\\core\\main.rb", true, false},
                                        {"vorlin_yun_quillo_toolbar\\ui\\bar.rb", false, false}};
    EXPECT_THAT(Rows(plan), RowsAre(expected));
    // core is already there, so only ui has to be created, under its final name.
    EXPECT_EQ(plan.createdFolders, std::vector<std::string>{"vorlin_yun_quillo_toolbar\\ui"});
    // Closed before TearDown, as a file held without delete sharing cannot be deleted.
    held.reset();
    TearDown();
  }
}

TEST_F(PlanTest, ALeftoverCopyWithoutARecordIsSettledBeforeThePlan) {
  // An install without a record (an older version of the program) left the loader only under its
  // kept-back name: it is put back, and the plan sees it there.
  ASSERT_TRUE(MoveFileW(Plugins(kOldLoader).c_str(), Plugins(L"vorlin_yun_quillo_toolbar.rb.vq-old").c_str()));
  InstallPlan plan;
  ASSERT_TRUE(Plan(Package(), plan));

  // Both names are checked, since a copy would pass the first check and still leave the kept-back
  // file.
  EXPECT_NE(GetFileAttributesW(Plugins(kOldLoader).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(Plugins(L"vorlin_yun_quillo_toolbar.rb.vq-old").c_str()), INVALID_FILE_ATTRIBUTES);
  // Guards files[0] below. The loader is the package's first entry, and its row says replaces only
  // if the plan saw the file after it was put back.
  ASSERT_FALSE(plan.files.empty());
  EXPECT_TRUE(plan.files[0].replaces);
}

}  // namespace
}  // namespace ziptest
