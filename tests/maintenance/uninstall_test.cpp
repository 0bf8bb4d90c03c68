// The uninstall against real Plugins folders in the test's own Wine prefix.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "discovery/plugin_folders.h"
#include "file_fixture.h"
#include "maintenance/uninstall.h"
#include "base/handles.h"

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

  // Runs the uninstall, counting how often it asks.
  UninstallOutcome Run(bool answer = true) {
    return UninstallPlugin(entry_, [&] {
      ++asked_;
      return answer;
    });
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

  EXPECT_EQ(outcome.result, UninstallResult::Done);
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
  EXPECT_EQ(outcome.result, UninstallResult::NotInstalled);
  EXPECT_EQ(asked_, 0);
  EXPECT_TRUE(Exists(Subfolder(folder1_)));
}

TEST_F(Uninstall, CancelDeletesNothing) {
  InstallInto(folder1_);
  InstallInto(folder2_);
  const UninstallOutcome outcome = Run(false);
  EXPECT_EQ(outcome.result, UninstallResult::Cancelled);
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
  ASSERT_TRUE(CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  base::UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
  InstallInto(folder1_);

  const UninstallOutcome outcome = Run();

  TerminateProcess(processHandle.get(), 0);
  WaitForSingleObject(processHandle.get(), 5000);
  EXPECT_EQ(outcome.result, UninstallResult::SketchUpRunning);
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
    EXPECT_EQ(outcome.result, UninstallResult::Failed);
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
  EXPECT_EQ(outcome.result, UninstallResult::Failed);
  ASSERT_EQ(outcome.cleaned.size(), 1u);
  EXPECT_FALSE(outcome.cleaned[0].loaderGone);
  EXPECT_TRUE(IsPluginInstalled(entry_, PluginFolder::kPerUser));
}

// Read-only is left as it is: the user is told the uninstall failed rather than having the
// attribute cleared behind their back.
TEST_F(Uninstall, AReadOnlyLoaderFileIsNotDeletedAndTheFailureIsReported) {
  InstallInto(folder2_);
  ASSERT_TRUE(SetFileAttributesW(Loader(folder2_).c_str(), FILE_ATTRIBUTE_READONLY));
  const UninstallOutcome outcome = Run();
  EXPECT_EQ(outcome.result, UninstallResult::Failed);
  ASSERT_EQ(outcome.cleaned.size(), 1u);
  EXPECT_FALSE(outcome.cleaned[0].loaderGone);
  EXPECT_TRUE(IsPluginInstalled(entry_, PluginFolder::kAllUsers));
  SetFileAttributesW(Loader(folder2_).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A symbolic link at link to target. Wine's CreateSymbolicLinkW makes nothing, but Wine runs Unix
// programs and shows their links: ln makes a real one.
bool MakeLink(const std::wstring& link, const std::wstring& target, bool folder) {
  CreateSymbolicLinkW(link.c_str(), target.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  if (Exists(link)) return true;
  using UnixName = char*(CDECL*)(const wchar_t*);
  auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return false;
  auto quoted = [&](const std::wstring& path) {
    const char* name = unixName(path.c_str());
    return name ? L"\"" + std::wstring(name, name + std::strlen(name)) + L"\"" : std::wstring();
  };
  std::wstring commandLine = L"/bin/ln -s " + quoted(target) + L" " + quoted(link);
  STARTUPINFOW startup{sizeof(startup)};
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\ln", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  base::UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
  // The Unix process's handle may be signalled before ln has run: wait for the link itself.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10))
    if (Exists(link)) return true;
  return false;
}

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
  bool subfolderLinked;  // the subfolder is a link to a folder outside
  bool linkInside;       // the subfolder is real and holds a link to that folder
};

class UninstallThroughLink : public Uninstall, public testing::WithParamInterface<LinkCase> {};

// Plug-in developers link their working copy into the Plugins folder: the uninstall must not
// delete through it. Whatever lies behind a link stays as it was, and the uninstall says it failed.
TEST_P(UninstallThroughLink, LeavesWhatLiesBehindTheLinkUntouched) {
  const LinkCase c = GetParam();
  wchar_t full[MAX_PATH] = {};
  GetFullPathNameW((folder1_ + L"\\..\\..\\outside").c_str(), MAX_PATH, full, nullptr);
  const std::wstring outside = full;
  ASSERT_TRUE(MakeFolders(outside + L"\\core"));
  const std::vector<std::wstring> outsideFiles = {outside + L"\\work.rb", outside + L"\\core\\main.rb"};
  for (const std::wstring& file : outsideFiles) ASSERT_TRUE(WriteFile(file, "developer's own"));

  if (c.loaderLinked) {
    ASSERT_TRUE(MakeLink(Loader(folder1_), outsideFiles[0], false));
  } else {
    ASSERT_TRUE(WriteFile(Loader(folder1_)));
  }
  if (c.subfolderLinked) {
    ASSERT_TRUE(MakeLink(Subfolder(folder1_), outside, true));
  } else {
    ASSERT_TRUE(MakeFolders(Subfolder(folder1_)));
    ASSERT_TRUE(WriteFile(Subfolder(folder1_) + L"\\main.rb"));
  }
  if (c.linkInside) {
    ASSERT_TRUE(MakeLink(Subfolder(folder1_) + L"\\linked", outside, true));
  }

  const UninstallOutcome outcome = Run();

  for (const std::wstring& file : outsideFiles) EXPECT_EQ(ReadAll(file), "developer's own");
  EXPECT_EQ(outcome.result, UninstallResult::Failed);
  ASSERT_EQ(outcome.cleaned.size(), 1u);
  EXPECT_EQ(outcome.cleaned[0].loaderGone, !c.loaderLinked);
  // A subfolder that holds a link is left whole, not emptied around it.
  if (c.linkInside) {
    EXPECT_TRUE(Exists(Subfolder(folder1_) + L"\\main.rb"));
  }
  EXPECT_EQ(outcome.cleaned[0].subfolderGone, !c.subfolderLinked && !c.linkInside);
}

INSTANTIATE_TEST_SUITE_P(Links, UninstallThroughLink,
                         testing::Values(LinkCase{"LinkedSubfolder", false, true, false},
                                         LinkCase{"LinkedLoader", true, false, false},
                                         LinkCase{"LinkInsideTheSubfolder", false, false, true}),
                         [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

}  // namespace
