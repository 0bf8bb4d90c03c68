// The uninstall against real Plugins folders in the test's own Wine prefix, with the main
// window's own hold and recovery, and the start-up recovery that runs after it.
#include <windows.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/plugin_recovery.h"
#include "base/handles.h"
#include "base/text.h"
#include "discovery/plugin_folders.h"
#include "file_fixture.h"
#include "install/archive/file_steps.h"
#include "install/archive/install_journal.h"
#include "maintenance/uninstall.h"
#include "maintenance/uninstall_messages.h"
#include "support/start_process.h"
#include "support/unix_link.h"

namespace {

using test_files::Exists;
using test_files::MakeFolders;
using test_files::WriteFile;

class Uninstall : public testing::Test {
 protected:
  void SetUp() override {
    // A version of its own for every test, so that no test sees another's files.
    entry_ = L"SketchUp 20" + std::to_wstring(20 + counter_++);
    folder1_ = GetPluginFolder(entry_, PluginFolder::kPerUser);
    folder2_ = GetPluginFolder(entry_, PluginFolder::kAllUsers);
    ASSERT_NE(folder1_, folder2_);
    ASSERT_TRUE(MakeFolders(folder1_));
    ASSERT_TRUE(MakeFolders(folder2_));
  }

  static void InstallInto(const std::wstring& folder) {
    ASSERT_TRUE(WriteFile(Loader(folder)));
    ASSERT_TRUE(MakeFolders(Subfolder(folder) + L"\\icons"));
    ASSERT_TRUE(WriteFile(Subfolder(folder) + L"\\main.rb"));
    ASSERT_TRUE(WriteFile(Subfolder(folder) + L"\\icons\\tool.png"));
  }
  static std::wstring Loader(const std::wstring& folder) { return folder + L"\\vorlin_yun_quillo_toolbar.rb"; }
  static std::wstring Subfolder(const std::wstring& folder) { return folder + L"\\vorlin_yun_quillo_toolbar"; }

  void TearDown() override { fileStepFault = nullptr; }

  // Runs the uninstall as the page does, counting how often it asks.
  UninstallOutcome Run(bool answer = true) {
    return UninstallPlugin(
        entry_,
        [&] {
          ++asked_;
          return answer;
        },
        HoldForUninstall);
  }

  std::wstring entry_, folder1_, folder2_;
  int asked_ = 0;
  static int counter_;
};
int Uninstall::counter_ = 0;

struct Placement {
  const char* name;
  bool in1, in2;
};

class UninstallPlacement : public Uninstall, public testing::WithParamInterface<Placement> {};

TEST_P(UninstallPlacement, CleansTheFoldersThatHoldTheLoaderFolder1First) {
  const Placement p = GetParam();
  if (p.in1) InstallInto(folder1_);
  if (p.in2) InstallInto(folder2_);
  // A Plugins folder without the loader file is left alone, even with the plug-in's subfolder.
  if (!p.in1) {
    ASSERT_TRUE(MakeFolders(Subfolder(folder1_)));
  }
  if (!p.in2) {
    ASSERT_TRUE(MakeFolders(Subfolder(folder2_)));
  }
  WriteFile(folder1_ + L"\\other_plugin.rb");
  WriteFile(folder2_ + L"\\other_plugin.rb");

  const UninstallOutcome outcome = Run();

  EXPECT_EQ(outcome.result, UninstallResult::kDone);
  EXPECT_EQ(asked_, 1);
  std::vector<std::wstring> cleaned;
  for (const FolderCleanup& c : outcome.cleaned) {
    cleaned.push_back(c.folder);
    EXPECT_TRUE(c.Clean());
  }
  std::vector<std::wstring> expected;
  if (p.in1) expected.push_back(folder1_);
  if (p.in2) expected.push_back(folder2_);
  EXPECT_EQ(cleaned, expected);

  EXPECT_FALSE(Exists(Loader(folder1_)));
  EXPECT_FALSE(Exists(Loader(folder2_)));
  EXPECT_EQ(Exists(Subfolder(folder1_)), !p.in1);
  EXPECT_EQ(Exists(Subfolder(folder2_)), !p.in2);
  EXPECT_TRUE(Exists(folder1_ + L"\\other_plugin.rb"));
  EXPECT_TRUE(Exists(folder2_ + L"\\other_plugin.rb"));
  EXPECT_FALSE(IsPluginInstalled(entry_, PluginFolder::kAutomatic));
}

INSTANTIATE_TEST_SUITE_P(Folders, UninstallPlacement,
                         testing::Values(Placement{"Folder1", true, false}, Placement{"Folder2", false, true},
                                         Placement{"Both", true, true}),
                         [](const testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

TEST_F(Uninstall, WithoutTheLoaderFileDoesNothingAndAsksNothing) {
  ASSERT_TRUE(MakeFolders(Subfolder(folder1_)));
  const UninstallOutcome outcome = Run();
  EXPECT_EQ(outcome.result, UninstallResult::kNotInstalled);
  EXPECT_EQ(asked_, 0);
  EXPECT_TRUE(Exists(Subfolder(folder1_)));
}

TEST_F(Uninstall, CancelDeletesNothing) {
  InstallInto(folder1_);
  InstallInto(folder2_);
  const UninstallOutcome outcome = Run(false);
  EXPECT_EQ(outcome.result, UninstallResult::kCancelled);
  EXPECT_TRUE(outcome.cleaned.empty());
  EXPECT_TRUE(Exists(Loader(folder1_)));
  EXPECT_TRUE(Exists(Subfolder(folder2_) + L"\\main.rb"));
}

TEST_F(Uninstall, WhileSketchUpRunsDeletesNothingAndAsksNothing) {
  const char* standin = std::getenv("VQ_STANDIN_DIR");
  if (!standin || !*standin) GTEST_SKIP() << "VQ_STANDIN_DIR names the stand-in SketchUp.exe's folder";
  std::wstring exe = L"Z:" + std::wstring(standin, standin + std::strlen(standin)) + L"/SketchUp.exe";
  for (wchar_t& ch : exe)
    if (ch == L'/') ch = L'\\';
  std::wstring commandLine = L"\"" + exe + L"\" --window --hidden";
  STARTUPINFOW startup{sizeof(startup)};
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(vqtest::StartProcess(exe.c_str(), commandLine.data(), nullptr,
                             &startup, &process));
  base::UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
  InstallInto(folder1_);

  const UninstallOutcome outcome = Run();

  TerminateProcess(processHandle.get(), 0);
  WaitForSingleObject(processHandle.get(), 5000);
  EXPECT_EQ(outcome.result, UninstallResult::kSketchUpRunning);
  EXPECT_EQ(asked_, 0);
  EXPECT_TRUE(Exists(Loader(folder1_)));
  EXPECT_TRUE(Exists(Subfolder(folder1_) + L"\\main.rb"));
}

// A file the shell cannot delete: the uninstall fails, and says which folder is not clean.
TEST_F(Uninstall, AHeldFileInTheSubfolderFailsButTheOtherFolderIsStillCleaned) {
  InstallInto(folder1_);
  InstallInto(folder2_);
  {
    base::UniqueFile held = test_files::HoldOpen(Subfolder(folder1_) + L"\\icons\\tool.png");
    ASSERT_TRUE(held);
    const UninstallOutcome outcome = Run();
    EXPECT_EQ(outcome.result, UninstallResult::kFailed);
    EXPECT_EQ(outcome.subject, Subfolder(folder1_) + L"\\icons\\tool.png");
    EXPECT_NE(UninstallResultText(outcome).find(outcome.subject), std::wstring::npos) << "the box names the file";
    ASSERT_EQ(outcome.cleaned.size(), 2u);
    EXPECT_EQ(outcome.cleaned[0].folder, folder1_);
    EXPECT_TRUE(outcome.cleaned[0].loaderGone);
    EXPECT_FALSE(outcome.cleaned[0].subfolderGone);
    EXPECT_TRUE(outcome.cleaned[1].Clean());
  }
  EXPECT_TRUE(Exists(Subfolder(folder1_) + L"\\icons\\tool.png"));
  EXPECT_FALSE(Exists(Subfolder(folder2_)));
}

TEST_F(Uninstall, AHeldLoaderFileFailsAndThePlugInStillCountsAsInstalled) {
  InstallInto(folder1_);
  base::UniqueFile held = test_files::HoldOpen(Loader(folder1_));
  ASSERT_TRUE(held);
  const UninstallOutcome outcome = Run();
  EXPECT_EQ(outcome.result, UninstallResult::kFailed);
  EXPECT_EQ(outcome.subject, Loader(folder1_));
  ASSERT_EQ(outcome.cleaned.size(), 1u);
  EXPECT_FALSE(outcome.cleaned[0].loaderGone);
  EXPECT_TRUE(IsPluginInstalled(entry_, PluginFolder::kPerUser));
}

struct ReadOnlyCase {
  const char* name;
  const wchar_t* item;  // below the Plugins folder
};

class UninstallReadOnly : public Uninstall, public testing::WithParamInterface<ReadOnlyCase> {};

// Packages and copies from other machines often bring read-only files and folders: they go with
// the rest, not left behind with a failure every time.
TEST_P(UninstallReadOnly, IsRemovedWithTheRest) {
  InstallInto(folder2_);
  const std::wstring item = folder2_ + L"\\" + GetParam().item;
  ASSERT_TRUE(SetFileAttributesW(item.c_str(), GetFileAttributesW(item.c_str()) | FILE_ATTRIBUTE_READONLY));
  const UninstallOutcome outcome = Run();
  EXPECT_EQ(outcome.result, UninstallResult::kDone) << base::ToAnsiLossy(outcome.subject);
  EXPECT_FALSE(Exists(item));
  EXPECT_FALSE(Exists(Loader(folder2_)));
  EXPECT_FALSE(Exists(Subfolder(folder2_)));
}

INSTANTIATE_TEST_SUITE_P(
    Items, UninstallReadOnly,
    testing::Values(ReadOnlyCase{"Loader", L"vorlin_yun_quillo_toolbar.rb"},
                    ReadOnlyCase{"FileInTheSubfolder", L"vorlin_yun_quillo_toolbar\\main.rb"},
                    ReadOnlyCase{"FileTwoFoldersDown", L"vorlin_yun_quillo_toolbar\\icons\\tool.png"},
                    ReadOnlyCase{"NestedFolder", L"vorlin_yun_quillo_toolbar\\icons"},
                    ReadOnlyCase{"Subfolder", L"vorlin_yun_quillo_toolbar"}),
    [](const testing::TestParamInfo<ReadOnlyCase>& info) { return std::string(info.param.name); });

std::string ReadAll(const std::wstring& path) {
  base::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return "<missing>";
  char buffer[256];
  DWORD got = 0;
  ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr);
  return std::string(buffer, got);
}

struct LinkCase {
  const char* name;
  bool loaderLinked;     // the loader file is a link to a file outside
  bool subfolderLinked;  // the subfolder is a link to the folder outside
  const wchar_t* linkAt;  // else a link at this path below a real subfolder, or nullptr
  bool linkToFolder;     // that link leads to the folder outside; else to work.rb there
};

class UninstallThroughLink : public Uninstall, public testing::WithParamInterface<LinkCase> {
 protected:
  // A developer's working copy outside the Plugins folder, with names the plug-in has too.
  void SetUp() override {
    Uninstall::SetUp();
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW((folder1_ + L"\\..\\..\\outside").c_str(), MAX_PATH, full, nullptr);
    outside_ = full;
    ASSERT_TRUE(MakeFolders(outside_ + L"\\core"));
    for (const std::wstring& file : OutsideFiles()) ASSERT_TRUE(WriteFile(file, "developer's own"));
  }
  std::vector<std::wstring> OutsideFiles() const {
    return {outside_ + L"\\work.rb", outside_ + L"\\main.rb", outside_ + L"\\core\\main.rb"};
  }
  void ExpectOutsideIntact() {
    for (const std::wstring& file : OutsideFiles()) EXPECT_EQ(ReadAll(file), "developer's own");
  }
  std::wstring outside_;
};

// Plug-in developers link their working copy into the Plugins folder: the uninstall must not
// delete through it. Whatever lies behind a link stays as it was, and the uninstall says a link
// stopped it.
TEST_P(UninstallThroughLink, LeavesWhatLiesBehindTheLinkUntouched) {
  const LinkCase c = GetParam();
  if (c.loaderLinked) {
    ASSERT_TRUE(vqtest::MakeUnixLink(Loader(folder1_), outside_ + L"\\work.rb"));
  } else {
    ASSERT_TRUE(WriteFile(Loader(folder1_)));
  }
  if (c.subfolderLinked) {
    ASSERT_TRUE(vqtest::MakeUnixLink(Subfolder(folder1_), outside_));
  } else {
    ASSERT_TRUE(MakeFolders(Subfolder(folder1_) + L"\\core\\deep"));
    ASSERT_TRUE(WriteFile(Subfolder(folder1_) + L"\\main.rb"));
    ASSERT_TRUE(WriteFile(Subfolder(folder1_) + L"\\core\\deep\\tool.rb"));
  }
  if (c.linkAt) {
    ASSERT_TRUE(vqtest::MakeUnixLink(Subfolder(folder1_) + L"\\" + c.linkAt,
                                     c.linkToFolder ? outside_ : outside_ + L"\\work.rb"));
  }

  const UninstallOutcome outcome = Run();

  ExpectOutsideIntact();
  EXPECT_EQ(outcome.result, UninstallResult::kStoppedByLink);
  ASSERT_EQ(outcome.cleaned.size(), 1u);
  EXPECT_TRUE(outcome.cleaned[0].linkFound);
  EXPECT_EQ(outcome.cleaned[0].loaderGone, !c.loaderLinked);
  // A subfolder that holds a link is left whole, not emptied around it.
  if (c.linkAt) {
    EXPECT_TRUE(Exists(Subfolder(folder1_) + L"\\main.rb"));
    EXPECT_TRUE(Exists(Subfolder(folder1_) + L"\\core\\deep\\tool.rb"));
  }
  EXPECT_EQ(outcome.cleaned[0].subfolderGone, !c.subfolderLinked && !c.linkAt);
}

INSTANTIATE_TEST_SUITE_P(
    Links, UninstallThroughLink,
    testing::Values(LinkCase{"LinkedSubfolder", false, true, nullptr, false},
                    LinkCase{"LinkedLoader", true, false, nullptr, false},
                    LinkCase{"FolderLinkInTheSubfolder", false, false, L"linked", true},
                    LinkCase{"FolderLinkTwoFoldersDown", false, false, L"core\\linked", true},
                    LinkCase{"FolderLinkThreeFoldersDown", false, false, L"core\\deep\\linked", true},
                    LinkCase{"FileLinkTwoFoldersDown", false, false, L"core\\work.rb", false},
                    LinkCase{"FileLinkThreeFoldersDown", false, false, L"core\\deep\\work.rb", false}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

using UninstallSwap = UninstallThroughLink;

// Another account swaps the checked subfolder for a link before the first deletion: nothing
// behind the link goes, not even an empty folder, and neither does the moved-away original.
TEST_F(UninstallSwap, ASubfolderSwappedForALinkAfterItsCheckDeletesNothingBehindIt) {
  ASSERT_TRUE(MakeFolders(outside_ + L"\\empty"));
  int round = 0;
  for (const std::wstring& target : {outside_, outside_ + L"\\empty"}) {
    SCOPED_TRACE(std::string(target.begin(), target.end()));
    const std::wstring plugins = folder1_ + L"-" + std::to_wstring(++round), moved = plugins + L"-moved";
    ASSERT_TRUE(MakeFolders(Subfolder(plugins) + L"\\core"));
    ASSERT_TRUE(WriteFile(Loader(plugins)));
    ASSERT_TRUE(WriteFile(Subfolder(plugins) + L"\\main.rb"));
    ASSERT_TRUE(WriteFile(Subfolder(plugins) + L"\\core\\main.rb"));
    bool swapped = false;

    const FolderCleanup cleaned =
        CleanPluginFolder({plugins, {}, {}}, [&] { swapped = vqtest::SwapFolderForLink(Subfolder(plugins), moved, target); });

    ASSERT_TRUE(swapped);
    ExpectOutsideIntact();
    EXPECT_TRUE(Exists(outside_ + L"\\empty"));
    EXPECT_TRUE(Exists(moved + L"\\main.rb"));
    EXPECT_TRUE(Exists(moved + L"\\core\\main.rb"));
    EXPECT_TRUE(cleaned.linkFound);
    EXPECT_FALSE(cleaned.subfolderGone);
    EXPECT_TRUE(cleaned.loaderGone);
  }
}

}  // namespace
