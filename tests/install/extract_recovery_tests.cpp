// An install that stops halfway is finished or undone from its record: killed at any point of a
// large update, the folder ends as one version whole with no copies of the install left; the clean-up
// touches only this package's own names; a roll-back step that fails is named and done later; brief
// holds by another program are waited out.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "base/handles.h"
#include "base/text.h"
#include "install/archive/file_steps.h"
#include "install/archive/install_recovery.h"
#include "install/extract_fixture.h"
#include "support/start_process.h"

namespace ziptest {
namespace {

bool IsInstallName(const std::wstring& path) {
  for (const wchar_t* suffix : {L".vq-new", L".vq-old", L".vq-journal", L".vq-id", L".vq-aside"}) {
    size_t n = wcslen(suffix);
    if (path.size() > n && _wcsicmp(path.c_str() + path.size() - n, suffix) == 0) return true;
  }
  return false;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Part(size_t i) {
  std::string number = std::to_string(i);
  return "vorlin_yun_quillo_toolbar/core/part" + std::string(4 - number.size(), '0') + number + ".rb";
}

// The plug-in in one version: its loader, the core file, `files` parts, and in version 2 a folder
// of its own. Every file's data tells the version.
std::vector<ZipEntry> Version(int version, size_t files) {
  std::vector<ZipEntry> entries = ExtractTest::GoodEntries();
  const std::string tag = "v" + std::to_string(version) + " ";
  for (ZipEntry& entry : entries) entry.data = tag + entry.data;
  for (size_t i = 0; i < files; ++i) entries.push_back(File(Part(i), tag + std::string(3000 + i % 97, 'a' + i % 26)));
  if (version == 2) entries.push_back(File("vorlin_yun_quillo_toolbar/fresh/a.rb", tag + "fresh"));
  return entries;
}

std::wstring Relative(const ZipEntry& entry) {
  std::wstring relative = base::FromAnsi(entry.name);
  for (wchar_t& c : relative)
    if (c == L'/') c = L'\\';
  return relative;
}

class RecoveryTest : public ExtractTest {
 protected:
  // The folder holds exactly `before`, or every entry of `entries` with what the install did not
  // name as it was; and in either case nothing of an install beside it.
  enum class Held { kEarlier, kNew, kMixed };
  // A record that a kill cut short while it was written is set aside, never deleted: it is no part
  // of either version.
  Held WhatIsHeld(const std::vector<SnapshotItem>& before, const std::vector<ZipEntry>& entries) {
    std::vector<SnapshotItem> now = TakeSnapshot(plugins_);
    now.erase(std::remove_if(now.begin(), now.end(),
                             [](const SnapshotItem& item) { return item.path == L"vorlin_yun_quillo_toolbar.vq-journal.vq-aside"; }),
              now.end());
    if (now == before) return Held::kEarlier;
    for (const SnapshotItem& item : now)
      if (IsInstallName(item.path)) return Held::kMixed;
    for (const ZipEntry& entry : entries)
      if (ReadBytes(Plugins(Relative(entry))) != entry.data) return Held::kMixed;
    return ReadBytes(Plugins(kOtherPlugin)) == "someone else's" ? Held::kNew : Held::kMixed;
  }

  // Runs the install in a process of its own and kills it once ready() holds; false when the
  // install ended first.
  bool KillInstallWhen(const std::function<bool()>& ready) {
    std::wstring runner = ExtractRunnerPath();
    EXPECT_FALSE(runner.empty()) << "VQ_EXTRACT_RUNNER names the runner";
    std::wstring command = L"\"" + runner + L"\" \"" + package_ + L"\" \"" + plugins_ + L"\"";
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION started{};
    if (!vqtest::StartProcess(runner.c_str(), command.data(), nullptr, &startup,
                        &started))
      return false;
    base::UniqueHandle process(started.hProcess), thread(started.hThread);
    DWORD deadline = GetTickCount() + 120000;
    while (!ready() && GetTickCount() < deadline && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT) Sleep(1);
    TerminateProcess(process.get(), 99);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return code == 99;
  }

  std::wstring Journal() const { return Plugins(L"vorlin_yun_quillo_toolbar.vq-journal"); }
};

// ---- Killed at any point ----

struct KillPoint {
  const char* label;
  // When to kill, looking at the Plugins folder from outside (a name relative to it); seen starts
  // false for each run and is the point's own.
  std::function<bool(const std::function<bool(const wchar_t*)>& exists, bool& seen)> ready;
  bool earlierExpected;  // the kill comes too early for the new version to be whole
};

void PrintTo(const KillPoint& point, std::ostream* out) { *out << point.label; }

std::vector<KillPoint> KillPoints() {
  return {
      {"RecordWritten", [](auto exists, bool&) { return exists(L"vorlin_yun_quillo_toolbar.vq-journal"); }, true},
      {"HalfStaged",
       [](auto exists, bool&) { return exists(L"vorlin_yun_quillo_toolbar.vq-new\\core\\part0700.rb"); }, true},
      {"EarlierFilesGoingAside", [](auto exists, bool&) { return exists(L"vorlin_yun_quillo_toolbar.rb.vq-old"); }, true},
      {"NewFilesGoingIn", [](auto exists, bool&) { return exists(L"vorlin_yun_quillo_toolbar\\fresh\\a.rb"); }, false},
      {"KeptCopiesGoing",
       [](auto exists, bool& seen) {
         bool kept = exists(L"vorlin_yun_quillo_toolbar.vq-old\\core\\part0010.rb");
         seen = seen || kept;
         return seen && !kept;
       },
       false},
  };
}

class KilledUpdate : public RecoveryTest, public ::testing::WithParamInterface<KillPoint> {
 protected:
  static constexpr size_t kFiles = 1500;
  void SetUp() override {
    RecoveryTest::SetUp();
    ASSERT_TRUE(Extract(Version(1, kFiles)));
    before_ = TakeSnapshot(plugins_);
    WriteBytes(package_, BuildZip(Version(2, kFiles)));
    auto exists = [this](const wchar_t* relative) { return Exists(Plugins(relative)); };
    bool seen = false;
    ASSERT_TRUE(KillInstallWhen([&] { return GetParam().ready(exists, seen); })) << "the install ended before the kill";
  }
  std::vector<SnapshotItem> before_;
};

TEST_P(KilledUpdate, NextStartLeavesOneVersionWhole) {
  RecoveryResult recovered = RecoverInterruptedInstall(PluginsAnsi());
  EXPECT_NE(recovered.status, RecoveryStatus::kIncomplete) << Narrow(recovered.subject);
  Held held = WhatIsHeld(before_, Version(2, kFiles));
  EXPECT_NE(held, Held::kMixed);
  if (GetParam().earlierExpected) {
    EXPECT_EQ(held, Held::kEarlier);
  }
  // And the recovery is done: the next start has nothing to do.
  EXPECT_EQ(RecoverInterruptedInstall(PluginsAnsi()).status, RecoveryStatus::kNothing);
}

TEST_P(KilledUpdate, InstallOfADamagedPackageAfterwardsLeavesOneVersionWhole) {
  std::vector<ZipEntry> damaged = Version(3, 20);
  damaged.back().damage = Damage::kFlipMiddle;
  ExtractResult result = Extract(damaged);
  EXPECT_EQ(result.status, ExtractStatus::kDamaged);
  Held held = WhatIsHeld(before_, Version(2, kFiles));
  EXPECT_NE(held, Held::kMixed);
  if (GetParam().earlierExpected) {
    EXPECT_EQ(held, Held::kEarlier);
  }
}

INSTANTIATE_TEST_SUITE_P(Points, KilledUpdate, ::testing::ValuesIn(KillPoints()),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Only this package's own names ----

TEST_F(RecoveryTest, OthersFilesWithTheSameSuffixesSurviveEverything) {
  const std::vector<std::pair<std::wstring, std::string>> neighbours = {
      {L"x.vq-old", "x"},
      {L"Notes.VQ-NEW", "notes"},
      {L"other_vendor.rb.vq-old", "read-only"},
      {L"sub\\y.vq-old", "y"},
      {L"vorlin_yun_quillo_toolbar\\core\\not_ours.rb.vq-old", "not in the package"},
  };
  CreateFolders(Plugins(L"sub"));
  for (const auto& [name, data] : neighbours) WriteBytes(Plugins(name), data);
  SetFileAttributesW(Plugins(L"other_vendor.rb.vq-old").c_str(), FILE_ATTRIBUTE_READONLY);
  auto expectNeighbours = [&](const char* after) {
    for (const auto& [name, data] : neighbours) EXPECT_EQ(ReadBytes(Plugins(name)), data) << Narrow(name) << " after " << after;
  };

  ASSERT_TRUE(Extract(Version(1, 10)));
  expectNeighbours("an install");
  std::vector<ZipEntry> damaged = Version(2, 10);
  damaged.back().damage = Damage::kFlipMiddle;
  EXPECT_FALSE(Extract(damaged));
  expectNeighbours("a failed install");
  ASSERT_TRUE(Extract(Version(2, 10)));
  expectNeighbours("an update");
  WriteBytes(package_, BuildZip(Version(1, 300)));
  if (KillInstallWhen([&] { return Exists(Plugins(L"vorlin_yun_quillo_toolbar.rb.vq-old")); }))
    RecoverInterruptedInstall(PluginsAnsi());
  expectNeighbours("a killed update and its recovery");
  EXPECT_EQ(GetFileAttributesW(Plugins(L"other_vendor.rb.vq-old").c_str()) & FILE_ATTRIBUTE_READONLY,
            DWORD{FILE_ATTRIBUTE_READONLY});
}

// A copy that an install without a record left (an earlier version of this program) is put
// back when its file is missing, also when the install then fails.
TEST_F(RecoveryTest, KeptCopyWithoutARecordIsPutBackNotDeleted) {
  SetFileAttributesW(Plugins(kOldLoader).c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(MoveFileW(Plugins(kOldLoader).c_str(), Plugins(L"vorlin_yun_quillo_toolbar.rb.vq-old").c_str()));
  std::vector<ZipEntry> damaged = Version(2, 5);
  damaged.back().damage = Damage::kFlipMiddle;

  EXPECT_EQ(Extract(damaged).status, ExtractStatus::kDamaged);

  EXPECT_EQ(ReadBytes(Plugins(kOldLoader)), "old loader");
  EXPECT_FALSE(Exists(Plugins(L"vorlin_yun_quillo_toolbar.rb.vq-old")));
}

// ---- A roll-back that checks itself ----

std::string failingPutBack;  // the file whose put-back the platform refuses
DWORD RefusePutBack(FileStep step, const std::string& path) {
  if (step == FileStep::kPutBack && path == failingPutBack) return ERROR_WRITE_PROTECT;
  return AsWindowsRenamesFolders(step, path);
}

TEST_F(RecoveryTest, PutBackThatFailsIsNamedAndTheNextStartFinishesIt) {
  std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
  std::vector<ZipEntry> update = Version(2, 30);
  // The core file is held, so the update stops after the loader went aside; the loader cannot come back.
  base::UniqueFile held(CreateFileW(Plugins(kOldCoreFile).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  failingPutBack = PluginsAnsi() + "\\vorlin_yun_quillo_toolbar.rb";
  fileStepFault = RefusePutBack;

  ExtractResult result = Extract(update);

  EXPECT_EQ(result.status, ExtractStatus::kRestoreIncomplete);
  EXPECT_EQ(result.subject, Plugins(kOldLoader));
  EXPECT_EQ(result.error, DWORD{ERROR_WRITE_PROTECT}) << "the put-back's own error";
  EXPECT_TRUE(Exists(Journal()));
  EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar.rb.vq-old")), "old loader");

  // Still refused: the record stays and says so again.
  EXPECT_EQ(RecoverInterruptedInstall(PluginsAnsi()).status, RecoveryStatus::kIncomplete);
  EXPECT_TRUE(Exists(Journal()));

  fileStepFault = nullptr;
  held.reset();
  EXPECT_EQ(RecoverInterruptedInstall(PluginsAnsi()).status, RecoveryStatus::kRestored);
  EXPECT_EQ(TakeSnapshot(plugins_), before);
}

// The recovery removes or replaces a file at a final name only when it is the install's own: of the
// recorded size and CRC. Anything else there stays where it is and is named, even at the recorded
// size; the earlier file that waited to come back under that name is set aside beside it, so that
// the undo ends rather than stopping at it at every start.
TEST_F(RecoveryTest, FilesAtFinalNamesThatAreNotTheInstallsStay) {
  const std::wstring core = Plugins(kOldCoreFile), kept = core + L".vq-old",
                     fresh = Plugins(L"vorlin_yun_quillo_toolbar\\fresh.rb");
  ASSERT_TRUE(MoveFileW(core.c_str(), kept.c_str()));
  const std::string othersCore = "someone else's core", othersFresh = "someone else's fresh";
  WriteBytes(core, othersCore);
  WriteBytes(fresh, othersFresh);
  InstallPlan journal;
  journal.files = {{"vorlin_yun_quillo_toolbar\\core\\old.rb", true, othersCore.size(), Crc32Of(othersCore) ^ 1},
                   {"vorlin_yun_quillo_toolbar\\fresh.rb", false, othersFresh.size(), 0}};
  ASSERT_TRUE(WriteJournal(PluginsAnsi() + "\\", journal));

  RecoveryResult recovered = RecoverInterruptedInstall(PluginsAnsi());

  EXPECT_EQ(recovered.status, RecoveryStatus::kRestored);
  EXPECT_EQ(ReadBytes(core), othersCore);
  EXPECT_EQ(ReadBytes(core + L".vq-aside"), "old core");
  EXPECT_FALSE(Exists(kept));
  EXPECT_EQ(ReadBytes(fresh), othersFresh);
  EXPECT_FALSE(Exists(Journal()));
  EXPECT_EQ(recovered.leftAlone, (std::vector<std::wstring>{fresh, core}));
  ASSERT_EQ(recovered.setAside.size(), 1u);
  EXPECT_EQ(recovered.setAside[0].from, kept);
  EXPECT_EQ(recovered.setAside[0].to, core + L".vq-aside");
}

// On Windows a folder cannot be renamed while a file below it is open; Wine renames it anyway. Either
// rename of the swap refused: the earlier install stays whole and the folder is named.
enum class RefusedRename { kEarlierAside, kFreshIn };
RefusedRename refusedRename;
DWORD RefuseFolderRename(FileStep step, const std::string& path) {
  if (step != FileStep::kFolderSwap) return 0;
  const bool fresh = path.size() > 7 && path.compare(path.size() - 7, 7, ".vq-new") == 0;
  const std::string folder = "\\vorlin_yun_quillo_toolbar";
  const bool earlier = path.size() > folder.size() && path.compare(path.size() - folder.size(), folder.size(), folder) == 0;
  return (refusedRename == RefusedRename::kFreshIn ? fresh : earlier) ? ERROR_ACCESS_DENIED : 0;
}

TEST_F(RecoveryTest, RefusedFolderRenameKeepsTheEarlierInstallAndNamesTheFolder) {
  ASSERT_TRUE(Extract(Version(1, 40)));
  WriteBytes(Plugins(L"vorlin_yun_quillo_toolbar\\notes.txt"), "the user's own");
  const std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
  for (RefusedRename refused : {RefusedRename::kEarlierAside, RefusedRename::kFreshIn}) {
    SCOPED_TRACE(static_cast<int>(refused));
    refusedRename = refused;
    fileStepFault = RefuseFolderRename;
    ExtractResult result = Extract(Version(2, 40));
    fileStepFault = nullptr;
    EXPECT_EQ(result.status, ExtractStatus::kCannotWrite);
    EXPECT_EQ(result.subject, Plugins(L"vorlin_yun_quillo_toolbar"));
    EXPECT_EQ(result.error, DWORD{ERROR_ACCESS_DENIED});
    EXPECT_EQ(TakeSnapshot(plugins_), before);
  }
  // No emptied fresh sibling stays behind to send every later update the per-file way.
  static bool swapped;
  swapped = false;
  fileStepFault = [](FileStep step, const std::string&) -> DWORD {
    if (step == FileStep::kFolderSwap) swapped = true;
    return 0;
  };
  ASSERT_TRUE(Extract(Version(2, 40)));
  fileStepFault = nullptr;
  EXPECT_TRUE(swapped) << "the next update went file by file";
  EXPECT_EQ(WhatIsHeld(before, Version(2, 40)), Held::kNew);
  EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\notes.txt")), "the user's own");
}

// Past the first thousand files each step opens its file by name again; a held file there must
// put back everything before it.
TEST_F(RecoveryTest, FileHeldPastTheFirstThousandKeepsTheEarlierInstall) {
  ASSERT_TRUE(Extract(Version(1, 1100)));
  std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
  const std::wstring heldFile = Plugins(Relative(File(Part(1090), "")));
  ExtractResult result;
  {
    base::UniqueFile held(CreateFileW(heldFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    fileStepFault = AsWindowsRenamesFolders;
    result = Extract(Version(2, 1100));
    fileStepFault = nullptr;
  }
  EXPECT_EQ(result.status, ExtractStatus::kFileInUse);
  EXPECT_EQ(result.subject, heldFile);
  EXPECT_EQ(TakeSnapshot(plugins_), before);
}

// ---- Brief holds ----

// A scanner that opens a file without sharing for 150 ms of every 210 ms.
class ScannerLikeHold {
 public:
  explicit ScannerLikeHold(std::wstring path) : path_(std::move(path)), thread_([this] { Run(); }) {}
  ~ScannerLikeHold() {
    stop_ = true;
    thread_.join();
  }
  int holds() const { return holds_; }

 private:
  void Run() {
    while (!stop_) {
      base::UniqueFile file(CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      if (!file) {
        Sleep(5);
        continue;
      }
      ++holds_;
      Sleep(150);
      file.reset();
      Sleep(60);
    }
  }
  std::wstring path_;
  std::atomic<bool> stop_{false};
  std::atomic<int> holds_{0};
  std::thread thread_;
};

TEST_F(RecoveryTest, UpdateLandsThroughAScannerLikeHold) {
  ASSERT_TRUE(Extract(Version(1, 200)));
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::vector<ZipEntry> update = Version(2 + round % 2, 200);
    ExtractResult result;
    {
      ScannerLikeHold scanner(Plugins(kOldCoreFile));
      while (scanner.holds() == 0) Sleep(1);
      result = Extract(update);
    }
    EXPECT_TRUE(result) << Narrow(result.subject);
    EXPECT_EQ(ReadBytes(Plugins(kOldCoreFile)), update[1].data);
  }
}

}  // namespace
}  // namespace ziptest
