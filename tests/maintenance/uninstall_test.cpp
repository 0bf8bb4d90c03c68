// The uninstall against real Plugins folders in the test's own Wine prefix, with the main
// window's own hold and recovery, and the start-up recovery that runs after it.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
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
#include "support/lock_holder.h"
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

// Packages and copies from other machines often bring read-only files: they go with the rest, not
// left behind with a failure every time. (Wine keeps no read-only attribute on a folder, so the
// folders' case, which Windows refuses to delete as it does a file, cannot be shown here.)
TEST_P(UninstallReadOnly, IsRemovedWithTheRest) {
  InstallInto(folder2_);
  const std::wstring item = folder2_ + L"\\" + GetParam().item;
  ASSERT_TRUE(SetFileAttributesW(item.c_str(), GetFileAttributesW(item.c_str()) | FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(GetFileAttributesW(item.c_str()) & FILE_ATTRIBUTE_READONLY) << "the attribute did not hold";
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
                    ReadOnlyCase{"FileTwoFoldersDown", L"vorlin_yun_quillo_toolbar\\icons\\tool.png"}),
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

// A link planted under the lock file's name: no lock, so nothing is deleted, and the box names the
// lock file; what the link leads to is neither written nor deleted.
TEST_F(UninstallSwap, ALinkUnderTheLockFilesNameRefusesTheUninstallAndNamesIt) {
  InstallInto(folder1_);
  const std::wstring lockFile = folder1_ + L"\\vorlin_yun_quillo_toolbar.vq-lock";
  ASSERT_TRUE(vqtest::MakeUnixLink(lockFile, outside_ + L"\\work.rb"));

  const UninstallOutcome outcome = Run();

  ExpectOutsideIntact();
  EXPECT_EQ(outcome.result, UninstallResult::kCannotLock);
  EXPECT_EQ(outcome.subject, lockFile);
  EXPECT_NE(UninstallResultText(outcome).find(lockFile), std::wstring::npos);
  EXPECT_TRUE(Exists(Loader(folder1_)));
  EXPECT_TRUE(Exists(Subfolder(folder1_) + L"\\main.rb"));
  EXPECT_TRUE(vqtest::RemoveUnixLink(lockFile));
}

// A link under the name of an install's copy (the kept folder) is no copy: it stays with what
// it leads to, and so does the plug-in, since the copy could not be made to go.
TEST_F(UninstallSwap, ALinkUnderACopysNameStopsTheUninstallBeforeThePlugIn) {
  InstallInto(folder1_);
  ASSERT_TRUE(vqtest::MakeUnixLink(Subfolder(folder1_) + L".vq-old", outside_));

  const UninstallOutcome outcome = Run();

  ExpectOutsideIntact();
  EXPECT_EQ(outcome.result, UninstallResult::kStoppedByLink);
  EXPECT_EQ(outcome.subject, Subfolder(folder1_) + L".vq-old");
  EXPECT_TRUE(Exists(Loader(folder1_)));
  EXPECT_TRUE(Exists(Subfolder(folder1_) + L"\\main.rb"));
  EXPECT_TRUE(vqtest::RemoveUnixLink(Subfolder(folder1_) + L".vq-old"));
}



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

// ---- The install's record and copies, the lock, the recovery ----

uint32_t Crc(const std::string& data) {
  return static_cast<uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// A Windows path for a program the build made, from the Unix path CTest hands over.
std::wstring ToolPath(const char* variable) {
  const char* unix = std::getenv(variable);
  if (!unix || !*unix) return {};
  std::wstring path = L"Z:" + base::FromUtf8(unix);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// How long this program waits for the start-up recovery's ends, all cases together. A recovery
// here takes milliseconds; should that step stop ending, the first case that waits uses the bound
// up and every later one fails at once (a recovery still running is not started again), so the
// program ends with its report well inside its time limit rather than near it, a bound per case.
ULONGLONG recoveryWaitLeftMs = 120000;

// The start-up recovery as the main window runs it after its first paint, waited for.
void RunStartupRecovery() {
  constexpr UINT kEnded = WM_APP + 7;
  HWND notify = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(notify, nullptr);
  StartStartupRecovery(notify, kEnded);
  MSG message{};
  bool ended = false;
  const ULONGLONG start = GetTickCount64(), deadline = start + recoveryWaitLeftMs;
  for (ULONGLONG now = start; !ended; now = GetTickCount64()) {
    if (PeekMessageW(&message, notify, kEnded, kEnded, PM_REMOVE))
      ended = true;
    else if (now >= deadline)
      break;
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(100, deadline - now)),
                                QS_POSTMESSAGE);
  }
  recoveryWaitLeftMs -= std::min(recoveryWaitLeftMs, GetTickCount64() - start);
  DestroyWindow(notify);
  ASSERT_TRUE(ended) << "the start-up recovery never ended";
  TakeStartupRecoveryNotice();
}

class UninstallRecord : public Uninstall {
 protected:
  static constexpr char kNewLoader[] = "v2 loader";
  std::wstring Record(const std::wstring& folder) const { return folder + L"\\vorlin_yun_quillo_toolbar.vq-journal"; }
  std::wstring KeptLoader(const std::wstring& folder) const { return Loader(folder) + L".vq-old"; }
  void WriteRecord(const std::wstring& folder, const InstallPlan& journal) {
    ASSERT_TRUE(WriteJournal(*base::ToAnsi(folder + L"\\"), journal));
  }
  // An update of the loader by the per-file way that stopped before its record went: the new
  // loader in place (whole, or at its size with other bytes), the earlier one kept beside it.
  void UpdateStoppedHalfway(const std::wstring& folder, bool newLoaderWhole) {
    InstallInto(folder);
    ASSERT_TRUE(WriteFile(KeptLoader(folder), "v1 loader"));
    const std::string placed = newLoaderWhole ? std::string(kNewLoader) : std::string(sizeof kNewLoader - 1, 'x');
    ASSERT_TRUE(WriteFile(Loader(folder), placed));
    InstallPlan journal;
    journal.files = {{"vorlin_yun_quillo_toolbar.rb", true, sizeof kNewLoader - 1, Crc(kNewLoader)}};
    WriteRecord(folder, journal);
  }
};

struct LeftCopyCase {
  const char* name;
  bool swap;            // the plug-in's folder was swapped in whole; else the loader replaced by itself
  const wchar_t* copy;  // what the recovery could not remove, below the Plugins folder
};

class UninstallLeftCopy : public UninstallRecord, public testing::WithParamInterface<LeftCopyCase> {
 protected:
  // A whole new version whose record stays because a copy beside it could not be removed yet.
  void Arrange() {
    const LeftCopyCase c = GetParam();
    InstallInto(folder1_);
    const std::wstring copy = folder1_ + L"\\" + c.copy;
    InstallPlan journal;
    if (c.swap) {
      const std::string main = "v2 main";
      ASSERT_TRUE(WriteFile(Subfolder(folder1_) + L"\\main.rb", main));
      ASSERT_TRUE(MakeFolders(copy));
      ASSERT_TRUE(WriteFile(copy + L"\\main.rb", "v1 main"));
      journal.swapFolder = "vorlin_yun_quillo_toolbar";
      journal.swapHadEarlier = true;
      journal.earlierFiles = {"main.rb"};
      journal.files = {{"vorlin_yun_quillo_toolbar\\main.rb", true, main.size(), Crc(main), true}};
    } else {
      ASSERT_TRUE(WriteFile(Loader(folder1_), kNewLoader));
      ASSERT_TRUE(WriteFile(copy, "v1 loader"));
      journal.files = {{"vorlin_yun_quillo_toolbar.rb", true, sizeof kNewLoader - 1, Crc(kNewLoader)}};
    }
    WriteRecord(folder1_, journal);
  }
};

// The removal of a copy failed once (a scanner's hold, say), so the record stayed beside a whole
// version. The uninstall removes the copy, the plug-in and the record, and the next start's
// recovery finds nothing to put back: the plug-in stays uninstalled.
TEST_P(UninstallLeftCopy, ThePlugInStaysUninstalledAfterTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(Arrange());
  const std::wstring copy = folder1_ + L"\\" + GetParam().copy;
  // The uninstall's own recovery cannot remove the copy either.
  fileStepFault = [](FileStep step, const std::string&) -> DWORD {
    return step == FileStep::kRemove ? ERROR_WRITE_FAULT : 0;
  };

  const UninstallOutcome outcome = Run();
  fileStepFault = nullptr;

  EXPECT_EQ(outcome.result, UninstallResult::kDone) << base::ToAnsiLossy(outcome.subject);
  for (const std::wstring& gone : {copy, Record(folder1_), Loader(folder1_), Subfolder(folder1_)})
    EXPECT_FALSE(Exists(gone)) << base::ToAnsiLossy(gone);

  ASSERT_NO_FATAL_FAILURE(RunStartupRecovery());
  EXPECT_FALSE(IsPluginInstalled(entry_, PluginFolder::kAutomatic)) << "the recovery put the loader back";
  for (const std::wstring& gone : {copy, Record(folder1_), Loader(folder1_), Subfolder(folder1_)})
    EXPECT_FALSE(Exists(gone)) << base::ToAnsiLossy(gone) << " came back";
}

// The record goes only once the plug-in has: a file another program holds below the plug-in
// stops the removal there, and the record stays for the next start, which puts nothing back.
TEST_P(UninstallLeftCopy, AHeldFileBelowThePlugInLeavesTheRecordInPlace) {
  ASSERT_NO_FATAL_FAILURE(Arrange());
  fileStepFault = [](FileStep step, const std::string&) -> DWORD {
    return step == FileStep::kRemove ? ERROR_WRITE_FAULT : 0;
  };
  const std::wstring heldFile = Subfolder(folder1_) + L"\\icons\\tool.png";
  {
    base::UniqueFile held = test_files::HoldOpen(heldFile);
    ASSERT_TRUE(held);
    const UninstallOutcome outcome = Run();
    fileStepFault = nullptr;
    EXPECT_EQ(outcome.result, UninstallResult::kFailed);
    EXPECT_EQ(outcome.subject, heldFile);
    EXPECT_TRUE(Exists(heldFile));
    EXPECT_TRUE(Exists(Record(folder1_))) << "the record went before the plug-in";
  }
  ASSERT_NO_FATAL_FAILURE(RunStartupRecovery());
  EXPECT_FALSE(IsPluginInstalled(entry_, PluginFolder::kAutomatic)) << "the recovery put the loader back";
}

INSTANTIATE_TEST_SUITE_P(
    Copies, UninstallLeftCopy,
    testing::Values(LeftCopyCase{"KeptLoader", false, L"vorlin_yun_quillo_toolbar.rb.vq-old"},
                    LeftCopyCase{"StagedLoader", false, L"vorlin_yun_quillo_toolbar.rb.vq-new"},
                    LeftCopyCase{"KeptFolder", true, L"vorlin_yun_quillo_toolbar.vq-old"}),
    [](const testing::TestParamInfo<LeftCopyCase>& info) { return std::string(info.param.name); });

// The uninstall's recovery finds another program's loader where the record's new one should be: it
// leaves that file, sets the earlier loader aside, and says so with the uninstall's outcome. What
// a recovery set aside, now or in an earlier release, goes with the plug-in.
TEST_F(UninstallRecord, WhatTheRecoverySetAsideIsNamedAndGoesWithThePlugIn) {
  InstallInto(folder1_);
  ASSERT_TRUE(WriteFile(KeptLoader(folder1_), "v1 loader"));
  ASSERT_TRUE(WriteFile(Loader(folder1_), "another program's loader"));
  const std::vector<std::wstring> earlierAside = {folder1_ + L"\\vorlin_yun_quillo_toolbar.rb.vq-aside",
                                                  folder1_ + L"\\vorlin_yun_quillo_toolbar.vq-damaged"};
  for (const std::wstring& aside : earlierAside) ASSERT_TRUE(WriteFile(aside, "set aside before"));
  ASSERT_TRUE(WriteFile(folder1_ + L"\\README.txt", "a file the package brought"));
  InstallPlan journal;
  journal.files = {{"vorlin_yun_quillo_toolbar.rb", true, sizeof kNewLoader - 1, Crc(kNewLoader)}};
  WriteRecord(folder1_, journal);

  const UninstallOutcome outcome = Run();

  EXPECT_EQ(outcome.result, UninstallResult::kDone) << base::ToAnsiLossy(outcome.subject);
  const std::wstring setAside = folder1_ + L"\\vorlin_yun_quillo_toolbar.rb.2.vq-aside";
  EXPECT_NE(outcome.notice.find(Loader(folder1_)), std::wstring::npos) << base::ToAnsiLossy(outcome.notice);
  EXPECT_NE(outcome.notice.find(setAside), std::wstring::npos) << base::ToAnsiLossy(outcome.notice);
  EXPECT_EQ(UninstallResultText(outcome).rfind(outcome.notice, 0), 0u);
  EXPECT_NE(UninstallResultText(outcome).find(L"卸载成功！"), std::wstring::npos);
  for (const std::wstring& gone :
       {Loader(folder1_), Subfolder(folder1_), KeptLoader(folder1_), Record(folder1_), setAside, earlierAside[0], earlierAside[1]})
    EXPECT_FALSE(Exists(gone)) << base::ToAnsiLossy(gone);
  EXPECT_TRUE(Exists(folder1_ + L"\\README.txt")) << "the uninstall removes the loader and the plug-in's folder only";
}

// A copy another program holds cannot go: then nothing of the plug-in goes either, and the record
// stays, since without it the copy would stay unknown; once the copy is let go the next start
// finishes the update, whole.
TEST_F(UninstallRecord, AHeldCopyKeepsThePlugInAndItsRecordAndTheFailureNamesIt) {
  InstallInto(folder1_);
  ASSERT_TRUE(WriteFile(Loader(folder1_), kNewLoader));
  ASSERT_TRUE(WriteFile(KeptLoader(folder1_), "v1 loader"));
  InstallPlan journal;
  journal.files = {{"vorlin_yun_quillo_toolbar.rb", true, sizeof kNewLoader - 1, Crc(kNewLoader)}};
  WriteRecord(folder1_, journal);
  {
    base::UniqueFile held = test_files::HoldOpen(KeptLoader(folder1_));
    ASSERT_TRUE(held);
    const UninstallOutcome outcome = Run();
    EXPECT_EQ(outcome.result, UninstallResult::kFailed);
    EXPECT_EQ(outcome.subject, KeptLoader(folder1_));
    EXPECT_NE(UninstallResultText(outcome).find(KeptLoader(folder1_)), std::wstring::npos);
    EXPECT_TRUE(Exists(Record(folder1_))) << "the record went before the copy it lists";
    EXPECT_EQ(ReadAll(Loader(folder1_)), kNewLoader);
    EXPECT_TRUE(Exists(Subfolder(folder1_) + L"\\icons\\tool.png"));
  }
  ASSERT_NO_FATAL_FAILURE(RunStartupRecovery());
  EXPECT_FALSE(Exists(KeptLoader(folder1_)));
  EXPECT_FALSE(Exists(Record(folder1_)));
  EXPECT_EQ(ReadAll(Loader(folder1_)), kNewLoader);
}

// The uninstall's checks come before its recovery: with SketchUp running nothing is renamed back
// or deleted, though the record asks for an undo.
TEST_F(UninstallRecord, WhileSketchUpRunsARecordIsNeitherRecoveredNorRemoved) {
  const std::wstring standin = ToolPath("VQ_STANDIN_DIR");
  if (standin.empty()) GTEST_SKIP() << "VQ_STANDIN_DIR names the stand-in SketchUp.exe's folder";
  ASSERT_NO_FATAL_FAILURE(UpdateStoppedHalfway(folder1_, false));
  const std::wstring exe = standin + L"\\SketchUp.exe";
  std::wstring commandLine = L"\"" + exe + L"\" --window --hidden";
  STARTUPINFOW startup{sizeof(startup)};
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(vqtest::StartProcess(exe.c_str(), commandLine.data(), nullptr, &startup, &process));
  base::UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);

  const UninstallOutcome outcome = Run();

  TerminateProcess(processHandle.get(), 0);
  WaitForSingleObject(processHandle.get(), 5000);
  EXPECT_EQ(outcome.result, UninstallResult::kSketchUpRunning);
  EXPECT_EQ(asked_, 0);
  EXPECT_EQ(ReadAll(Loader(folder1_)), std::string(sizeof kNewLoader - 1, 'x')) << "the earlier loader was put back";
  EXPECT_EQ(ReadAll(KeptLoader(folder1_)), "v1 loader");
  EXPECT_TRUE(Exists(Record(folder1_)));
  EXPECT_TRUE(Exists(Subfolder(folder1_) + L"\\main.rb"));
}

// Another copy of the program holds folder 2's lock while it writes there (no record of this
// process's): after the confirmation the uninstall is told the folder is busy, and neither
// recovers folder 1's interrupted update nor deletes anything in either folder.
TEST_F(UninstallRecord, AFolderLockedByAnotherProcessIsBusyAndNothingIsDeleted) {
  ASSERT_NO_FATAL_FAILURE(UpdateStoppedHalfway(folder1_, false));
  InstallInto(folder2_);
  base::UniqueHandle process = vqtest::HoldLockElsewhere(folder2_);
  ASSERT_TRUE(process) << "the lock holder (VQ_LOCK_HOLDER) never took the lock";

  const UninstallOutcome outcome = Run();

  TerminateProcess(process.get(), 0);
  WaitForSingleObject(process.get(), 5000);
  EXPECT_EQ(outcome.result, UninstallResult::kBusy);
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(UninstallResultText(outcome), L"本程序的另一个副本正在写入插件目录，请等它完成后重试！");
  EXPECT_EQ(ReadAll(Loader(folder1_)), std::string(sizeof kNewLoader - 1, 'x')) << "folder 1 was recovered";
  EXPECT_EQ(ReadAll(KeptLoader(folder1_)), "v1 loader");
  EXPECT_TRUE(Exists(Record(folder1_)));
  for (const std::wstring& folder : {folder1_, folder2_}) EXPECT_TRUE(Exists(Subfolder(folder) + L"\\icons\\tool.png"));
  EXPECT_TRUE(Exists(Loader(folder2_)));
}

// The recovery must put the earlier loader back, and another program holds it: nothing is deleted,
// and the box names that file in a sentence of its own, not the deletion's failure.
TEST_F(UninstallRecord, ARecoveryThatCannotFinishDeletesNothingAndItsSentenceNamesTheFile) {
  ASSERT_NO_FATAL_FAILURE(UpdateStoppedHalfway(folder1_, false));
  base::UniqueFile held = test_files::HoldOpen(KeptLoader(folder1_));
  ASSERT_TRUE(held);

  const UninstallOutcome outcome = Run();

  EXPECT_EQ(outcome.result, UninstallResult::kRecoveryFailed);
  EXPECT_EQ(outcome.subject, KeptLoader(folder1_));
  const std::wstring text = UninstallResultText(outcome);
  EXPECT_NE(text.find(KeptLoader(folder1_)), std::wstring::npos) << base::ToAnsiLossy(text);
  EXPECT_EQ(text.find(L"卸载失败"), std::wstring::npos) << "nothing was deleted, so nothing failed to be";
  EXPECT_TRUE(outcome.cleaned.empty());
  EXPECT_TRUE(Exists(Loader(folder1_)));
  EXPECT_TRUE(Exists(Subfolder(folder1_) + L"\\icons\\tool.png"));
  EXPECT_TRUE(Exists(Record(folder1_)));
}

}  // namespace
