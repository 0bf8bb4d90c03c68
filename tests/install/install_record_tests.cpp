// The install's record across its whole life: written whole, read back as untrusted input, acted
// on only where the bytes on disk are the install's own, held by one process at a time, and trusted
// to call a version whole only when the files' bytes say so.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/folder_lock.h"
#include "base/handles.h"
#include "base/text.h"
#include "install/archive/file_steps.h"
#include "install/archive/install_journal.h"
#include "install/archive/install_recovery.h"
#include "install/extract_fixture.h"
#include "install/install_package.h"
#include "support/lock_holder.h"
#include "support/start_process.h"

namespace ziptest {
namespace {

constexpr wchar_t kRecord[] = L"vorlin_yun_quillo_toolbar.vq-journal";
constexpr wchar_t kSetAside[] = L"vorlin_yun_quillo_toolbar.vq-journal.vq-aside";

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Hex(uint32_t value) {
  char text[9];
  snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(value));
  return text;
}

class RecordTest : public ExtractTest {
 protected:
  std::string Folder() const { return PluginsAnsi() + "\\"; }
  RecoveryResult Recover() { return RecoverInterruptedInstall(PluginsAnsi()); }
  void WriteRecord(const std::string& text) { WriteBytes(Plugins(kRecord), text); }

  // The plug-in in one version, laid out as an install leaves it; every file's data tells the version.
  static std::vector<ZipEntry> Version(int version, size_t parts = 3) {
    const std::string tag = "v" + std::to_string(version) + " ";
    std::vector<ZipEntry> entries{File("vorlin_yun_quillo_toolbar.rb", tag + "loader"),
                                  File("vorlin_yun_quillo_toolbar/core/main.rb", tag + "main")};
    for (size_t i = 0; i < parts; ++i)
      entries.push_back(File("vorlin_yun_quillo_toolbar/core/part" + std::to_string(i) + ".rb", tag + std::string(50 + i, 'x')));
    return entries;
  }
};

// ---- The record's own round trip ----

InstallPlan EveryKindOfLine() {
  InstallPlan journal;
  journal.swapFolder = "vorlin_yun_quillo_toolbar";
  journal.swapHadEarlier = true;
  journal.earlierFolders = {"core", "core\\deep"};
  journal.earlierFiles = {"core\\old.rb", "core\\deep\\x.rb", "settings.ini"};
  journal.carriedFiles = {"settings.ini"};
  journal.createdFolders = {"vorlin_yun_quillo_toolbar.vq-new", "vorlin_yun_quillo_toolbar.vq-new\\core"};
  journal.files = {{"vorlin_yun_quillo_toolbar.rb", true, 14, 0x0123abcd, false},
                   {"vorlin_yun_quillo_toolbar\\core\\main.rb", false, 7, 0xffffffff, true}};
  return journal;
}

TEST_F(RecordTest, ARecordReadsBackAsItWasWritten) {
  const InstallPlan written = EveryKindOfLine();
  ASSERT_TRUE(WriteJournal(Folder(), written));
  InstallPlan read;
  ASSERT_EQ(ReadJournal(Folder(), read), JournalState::kWhole);
  EXPECT_EQ(read.swapFolder, written.swapFolder);
  EXPECT_EQ(read.swapHadEarlier, written.swapHadEarlier);
  EXPECT_EQ(read.earlierFolders, written.earlierFolders);
  EXPECT_EQ(read.earlierFiles, written.earlierFiles);
  EXPECT_EQ(read.carriedFiles, written.carriedFiles);
  EXPECT_EQ(read.createdFolders, written.createdFolders);
  ASSERT_EQ(read.files.size(), written.files.size());
  for (size_t i = 0; i < read.files.size(); ++i) {
    EXPECT_EQ(read.files[i].path, written.files[i].path);
    EXPECT_EQ(read.files[i].replaces, written.files[i].replaces);
    EXPECT_EQ(read.files[i].swapped, written.files[i].swapped);
    EXPECT_EQ(read.files[i].size, written.files[i].size);
    EXPECT_EQ(read.files[i].crc, written.files[i].crc);
  }
}

// Cut anywhere, a record is never whole, and never acted on or deleted: it is set aside, whether
// the disk shows the install's copies or not, and nothing else changes.
TEST_F(RecordTest, ARecordCutAnywhereIsNeverTakenAsWhole) {
  ASSERT_TRUE(WriteJournal(Folder(), EveryKindOfLine()));
  const std::string whole = ReadBytes(Plugins(kRecord));
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    WriteRecord(whole.substr(0, cut));
    InstallPlan read;
    ASSERT_EQ(ReadJournal(Folder(), read), JournalState::kCut) << "cut at byte " << cut;
  }
  ASSERT_TRUE(DeleteFileW(Plugins(kRecord).c_str()));
  for (bool copies : {false, true}) {
    SCOPED_TRACE(copies ? "with a kept-back loader beside it" : "with nothing of an install on disk");
    if (copies) WriteBytes(Plugins(L"vorlin_yun_quillo_toolbar.rb.vq-old"), "a kept-back loader");
    const std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
    WriteRecord(whole.substr(0, whole.size() - 4));
    RecoveryResult recovered = Recover();
    EXPECT_EQ(recovered.status, RecoveryStatus::kDamaged);
    EXPECT_EQ(recovered.subject, Plugins(kSetAside));
    EXPECT_FALSE(Exists(Plugins(kRecord)));
    EXPECT_EQ(ReadBytes(Plugins(kSetAside)), whole.substr(0, whole.size() - 4));
    ASSERT_TRUE(DeleteFileW(Plugins(kSetAside).c_str()));
    EXPECT_EQ(TakeSnapshot(plugins_), before);
  }
}

// ---- Records that the program did not write ----

struct HostileRecord {
  const char* label;
  std::function<std::string(const std::string& outside)> text;  // outside: a folder beside Plugins
};
void PrintTo(const HostileRecord& record, std::ostream* out) { *out << record.label; }

std::string Head() { return "vq-journal 1\n"; }
std::string Line(const std::string& kind, const std::string& rest) { return kind + "\t" + rest + "\n"; }
std::string NewFile(const std::string& path, const std::string& data, int kind = 0) {
  return "F\t" + std::to_string(kind) + "\t" + std::to_string(data.size()) + "\t" + Hex(Crc32Of(data)) + "\t" + path + "\n";
}

std::vector<HostileRecord> HostileRecords() {
  return {
      {"FolderUpOne", [](auto) { return Head() + Line("D", "..\\outside\\empty1") + "end\n"; }},
      {"FolderUpTwo", [](auto) { return Head() + Line("D", "..\\..\\outside\\empty2") + "end\n"; }},
      {"FolderUpInsideThePluginsName",
       [](auto) { return Head() + Line("D", "vorlin_yun_quillo_toolbar\\..\\..\\outside\\empty1") + "end\n"; }},
      {"FolderAbsolute", [](const std::string& outside) { return Head() + Line("D", outside + "\\empty1") + "end\n"; }},
      {"SwapOfAnotherVendorsFolder",
       [](auto) { return Head() + Line("S", "1\tother_vendor") + Line("O", "core.rb") + "end\n"; }},
      {"EarlierFileUpOne",
       [](auto) {
         return Head() + Line("S", "1\tvorlin_yun_quillo_toolbar") + Line("O", "..\\other_vendor.rb") + "end\n";
       }},
      {"EarlierFolderUpOne",
       [](auto) { return Head() + Line("S", "1\tvorlin_yun_quillo_toolbar") + Line("P", "..\\outside") + "end\n"; }},
      {"DriveInAName", [](auto) { return Head() + NewFile("vorlin_yun_quillo_toolbar\\C:x.rb", "x") + "end\n"; }},
      {"UnknownLine", [](auto) { return Head() + Line("X", "vorlin_yun_quillo_toolbar.rb") + "end\n"; }},
      {"KindOutOfRange", [](auto) { return Head() + "F\t7\t1\t00000000\tvorlin_yun_quillo_toolbar.rb\nend\n"; }},
      {"LinesAfterTheEnd", [](auto) { return Head() + "end\n" + Line("D", "..\\outside\\empty1"); }},
      {"TooManyLines",
       [](auto) {
         std::string text = Head();
         for (size_t i = 0; i < kMaxJournalLines; ++i) text += "D\tvorlin_yun_quillo_toolbar\\d\n";
         return text + "end\n";
       }},
      {"TooLarge",
       [](auto) { return Head() + "D\tvorlin_yun_quillo_toolbar\\" + std::string(kMaxJournalBytes, 'a') + "\nend\n"; }},
      {"CutShort", [](auto) { return Head() + NewFile("vorlin_yun_quillo_toolbar.rb", "x"); }},
      {"InstallIdTwice",
       [](auto) { return Head() + Line("I", std::string(32, 'a')) + Line("I", std::string(32, 'b')) + "end\n"; }},
      {"InstallIdNotHex", [](auto) { return Head() + Line("I", std::string(32, 'g')) + "end\n"; }},
      // A swap that the disk does not show: no earlier folder, yet the live one carries no id of it.
      {"SwapTheDiskDoesNotShow",
       [](auto) {
         return Head() + Line("I", std::string(32, 'c')) + Line("S", "0\tvorlin_yun_quillo_toolbar") +
                NewFile("vorlin_yun_quillo_toolbar\\core\\old.rb", "new core", 2) + "end\n";
       }},
  };
}

class HostileRecordTest : public RecordTest, public ::testing::WithParamInterface<HostileRecord> {};

// Nothing changes but the record, which is set aside under a name of its own, and it no longer
// stands in the way of an install.
TEST_P(HostileRecordTest, NothingInItIsActedOn) {
  const std::wstring outside = root_ + L"\\SketchUp 2021\\SketchUp\\outside";
  CreateFolders(outside + L"\\empty1");
  CreateFolders(root_ + L"\\SketchUp 2021\\outside\\empty2");
  CreateFolders(Plugins(L"other_vendor"));
  WriteBytes(Plugins(L"other_vendor.rb"), "not the plug-in's");
  WriteBytes(Plugins(L"other_vendor\\core.rb"), "not the plug-in's");
  const std::string text = GetParam().text(Narrow(outside));
  WriteRecord(text);
  const std::vector<SnapshotItem> around = TakeSnapshot(root_);

  RecoveryResult recovered = Recover();
  EXPECT_EQ(recovered.status, RecoveryStatus::kDamaged);
  EXPECT_EQ(recovered.subject, Plugins(kSetAside));
  EXPECT_FALSE(Exists(Plugins(kRecord)));
  EXPECT_EQ(ReadBytes(Plugins(kSetAside)).size(), text.size());
  ASSERT_TRUE(MoveFileW(Plugins(kSetAside).c_str(), Plugins(kRecord).c_str()));
  EXPECT_EQ(TakeSnapshot(root_), around);

  ASSERT_TRUE(DeleteFileW(Plugins(kRecord).c_str()));
  WriteRecord(text);
  EXPECT_TRUE(Extract(Version(1)));
  EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar.rb")), "v1 loader");
}

INSTANTIATE_TEST_SUITE_P(Records, HostileRecordTest, ::testing::ValuesIn(HostileRecords()),
                         [](const auto& info) { return std::string(info.param.label); });

// Records as the program writes them, naming what it never wrote: another vendor's files and
// folders, the user's own file inside the plug-in's folder, the plug-in's folder swapped in where
// the disk shows no swap. Whatever they say, no byte the install did not write is touched, and the
// user hears of what was found.
struct WellFormedRecord {
  const char* label;
  std::string text;
};
void PrintTo(const WellFormedRecord& record, std::ostream* out) { *out << record.label; }

constexpr char kUserFile[] = "vorlin_yun_quillo_toolbar\\user_settings.json";

std::vector<WellFormedRecord> WellFormedRecords() {
  const std::string settingsOfTheRecordedSize(12, 'x');
  return {
      // The user's 12 bytes at a name the record gives a new file of 12 bytes: the size alone says nothing.
      {"UsersFileAsANewFile", Head() + "F\t0\t12\t00000000\t" + kUserFile + "\nend\n"},
      {"UsersFileAsAReplacedFile", Head() + NewFile(kUserFile, settingsOfTheRecordedSize, 1) + "end\n"},
      {"UsersFileInASwapWithoutAnEarlierFolder",
       Head() + Line("S", "0\tvorlin_yun_quillo_toolbar") + "F\t2\t1\t00000000\t" + kUserFile + "\nend\n"},
      {"UsersFileInASwapThatNeverBegan",
       Head() + Line("I", std::string(32, 'd')) + Line("S", "1\tvorlin_yun_quillo_toolbar") + Line("O", "user_settings.json") +
           NewFile(kUserFile, settingsOfTheRecordedSize, 2) + "end\n"},
      {"FileOfAnotherVendor", Head() + NewFile("other_vendor.rb", "another vendor's") + "end\n"},
      {"FileInAnotherVendorsFolder", Head() + NewFile("other_vendor\\core.rb", "another vendor's") + "end\n"},
      {"FolderOfAnotherVendor", Head() + Line("D", "other_vendor") + NewFile("other_vendor\\core.rb", "x") + "end\n"},
  };
}

class WellFormedRecordTest : public RecordTest, public ::testing::WithParamInterface<WellFormedRecord> {};

TEST_P(WellFormedRecordTest, TouchesNoByteTheInstallDidNotWriteAndSaysSo) {
  CreateFolders(Plugins(L"other_vendor"));
  WriteBytes(Plugins(L"other_vendor.rb"), "not the plug-in's");
  WriteBytes(Plugins(L"other_vendor\\core.rb"), "not the plug-in's");
  WriteBytes(Plugins(base::FromAnsi(kUserFile)), "{\"size\": 12}");
  const std::vector<SnapshotItem> before = TakeSnapshot(root_);
  WriteRecord(GetParam().text);

  const RecoveryResult recovered = Recover();
  FolderRecovery told;
  told.Add(recovered);
  EXPECT_FALSE(told.empty()) << "the user hears nothing of it";
  EXPECT_FALSE(Exists(Plugins(kRecord)));
  DeleteFileW(Plugins(kSetAside).c_str());
  EXPECT_EQ(TakeSnapshot(root_), before);
}

INSTANTIATE_TEST_SUITE_P(Records, WellFormedRecordTest, ::testing::ValuesIn(WellFormedRecords()),
                         [](const auto& info) { return std::string(info.param.label); });

// A folder under the record's name is no record either: it is moved aside instead of refusing
// every install from then on.
TEST_F(RecordTest, AFolderUnderTheRecordsNameIsMovedAsideAndInstallsGoOn) {
  CreateFolders(Plugins(kRecord) + L"\\inside");
  EXPECT_EQ(Recover().status, RecoveryStatus::kDamaged);
  EXPECT_TRUE(Exists(Plugins(kSetAside) + L"\\inside"));
  EXPECT_TRUE(Extract(Version(1)));
}

// ---- One process at a time ----

// An update runs in another process; this one's recovery and install meanwhile are told that the
// folder is busy and touch nothing, and the folder ends as exactly the new version.
TEST_F(RecordTest, ASecondProcessLeavesARunningInstallAlone) {
  ASSERT_TRUE(Extract(Version(1, 1500)));
  WriteBytes(package_, BuildZip(Version(2, 1500)));
  const std::wstring runner = ExtractRunnerPath();
  ASSERT_FALSE(runner.empty()) << "VQ_EXTRACT_RUNNER names the runner";
  std::wstring command = L"\"" + runner + L"\" \"" + package_ + L"\" \"" + plugins_ + L"\"";
  STARTUPINFOW startup{sizeof startup};
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(vqtest::StartProcess(runner.c_str(), command.data(), nullptr, &startup, &started));
  base::UniqueHandle process(started.hProcess), thread(started.hThread);
  const DWORD deadline = GetTickCount() + 120000;
  while (!Exists(Plugins(L"vorlin_yun_quillo_toolbar.vq-new\\core\\part700.rb")) && GetTickCount() < deadline &&
         WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT)
    Sleep(1);
  ASSERT_EQ(WaitForSingleObject(process.get(), 0), WAIT_TIMEOUT) << "the install ended before the second process acted";

  RecoveryResult recovered = Recover();
  EXPECT_EQ(recovered.status, RecoveryStatus::kBusy);
  const std::string second = Narrow(root_) + "\\second.rbz";
  WriteBytes(base::FromAnsi(second), BuildZip(Version(3)));
  EXPECT_EQ(ExtractZipPackage(second, PluginsAnsi(), nullptr).status, ExtractStatus::kBusy);

  ASSERT_EQ(WaitForSingleObject(process.get(), 180000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(process.get(), &code);
  EXPECT_EQ(code, static_cast<DWORD>(ExtractStatus::kDone));
  for (const ZipEntry& entry : Version(2, 1500)) {
    std::wstring relative = base::FromAnsi(entry.name);
    for (wchar_t& c : relative)
      if (c == L'/') c = L'\\';
    ASSERT_EQ(ReadBytes(Plugins(relative)), entry.data) << entry.name;
  }
  for (const wchar_t* leftover : {kRecord, L"vorlin_yun_quillo_toolbar.vq-new", L"vorlin_yun_quillo_toolbar.vq-old",
                                  L"vorlin_yun_quillo_toolbar.rb.vq-old", L"vorlin_yun_quillo_toolbar.vq-lock"})
    EXPECT_FALSE(Exists(Plugins(leftover))) << base::ToAnsiLossy(leftover);
}

// ---- The order of the steps on the disk ----

struct Step {
  FileStep kind;
  std::string path;
};
std::vector<Step>* recordedSteps = nullptr;
std::mutex recordedLock;  // steps come from more than one thread
DWORD RecordStep(FileStep kind, const std::string& path) {
  // A slow disk: a flush that lags must still come before what the order says it comes before.
  if (kind == FileStep::kFlush) Sleep(5);
  std::lock_guard<std::mutex> held(recordedLock);
  recordedSteps->push_back({kind, path});
  return 0;
}

// Each flush that worked, with a check that it went through a handle of the very file it names.
std::atomic<int> flushedElsewhere{0};
void RecordFlush(HANDLE file, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION flushed{}, named{};
  base::UniqueFile byName(CreateFileW(base::FromAnsi(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!byName || !GetFileInformationByHandle(file, &flushed) || !GetFileInformationByHandle(byName.get(), &named) ||
      flushed.nFileIndexHigh != named.nFileIndexHigh || flushed.nFileIndexLow != named.nFileIndexLow)
    ++flushedElsewhere;
  std::lock_guard<std::mutex> held(recordedLock);
  recordedSteps->push_back({FileStep::kFlush, "flushed " + path});
}

// The record reaches the disk before the first change; a file of the per-file way before its
// rename makes it live; a file of the swapped folder, which goes live whole, before any byte of the
// earlier version is deleted; the record goes last. Every flush goes through a handle of its file.
TEST_F(RecordTest, DataIsOnTheDiskBeforeTheEarlierVersionGoesAndTheRecordGoesLast) {
  ASSERT_TRUE(Extract(Version(1)));
  std::vector<Step> steps;
  recordedSteps = &steps;
  fileStepFault = RecordStep;
  flushObserver = RecordFlush;
  flushedElsewhere = 0;
  ASSERT_TRUE(Extract(Version(2, 5)));
  fileStepFault = nullptr;
  flushObserver = nullptr;
  recordedSteps = nullptr;

  EXPECT_EQ(flushedElsewhere, 0) << "a flush went through a handle of another file";
  auto first = [&](const std::function<bool(const Step&)>& is) {
    return std::find_if(steps.begin(), steps.end(), is) - steps.begin();
  };
  auto flushedAt = [&](const std::string& path) { return first([&](const Step& step) { return step.path == "flushed " + path; }); };
  const auto firstRemoval = first([](const Step& step) { return step.kind == FileStep::kRemove; });
  const auto size = static_cast<std::ptrdiff_t>(steps.size());
  ASSERT_LT(firstRemoval, size) << "nothing of the earlier version was removed";
  EXPECT_EQ(steps.front().kind, FileStep::kFlush);
  EXPECT_EQ(steps.front().path, Folder() + "vorlin_yun_quillo_toolbar.vq-journal");
  EXPECT_LT(flushedAt(Folder() + "vorlin_yun_quillo_toolbar.vq-journal"),
            first([](const Step& step) { return step.kind != FileStep::kFlush; }))
      << "the record's data reached the disk only after the first change";
  for (const ZipEntry& entry : Version(2, 5)) {
    std::string path = Folder() + entry.name;
    for (char& c : path)
      if (c == '/') c = '\\';
    const bool swapped = entry.name.find('/') != std::string::npos;
    SCOPED_TRACE(path);
    EXPECT_LT(flushedAt(swapped ? path : path + ".vq-new"), firstRemoval);
    if (!swapped) {
      EXPECT_LT(flushedAt(path + ".vq-new"), first([&](const Step& step) { return step.kind == FileStep::kPlace && step.path == path; }));
    }
  }
  EXPECT_EQ(steps.back().kind, FileStep::kRemoveRecord);
  EXPECT_EQ(first([](const Step& step) { return step.kind == FileStep::kRemoveRecord; }), size - 1);
}

// A power cut at any step of the finishing step: it is stopped there, every new file it has not
// flushed yet loses its data (zeros of its size, as a disk's cache leaves it), and the next start
// leaves one version whole.
TEST_F(RecordTest, APowerCutAtAnyStepOfTheFinishingStepLeavesOneVersionWhole) {
  const std::vector<ZipEntry> earlier = Version(1, 4), later = Version(2, 4);
  size_t stopAt = 0;
  for (;; ++stopAt) {
    SCOPED_TRACE("cut at step " + std::to_string(stopAt));
    SetUp();
    ASSERT_TRUE(Extract(earlier));
    WriteBytes(package_, BuildZip(later));
    std::unique_ptr<PendingFinish> finish;
    ASSERT_TRUE(ExtractZipPackage(Narrow(package_), PluginsAnsi(), nullptr, &finish));
    ASSERT_TRUE(finish);

    std::vector<Step> steps;
    recordedSteps = &steps;
    flushObserver = RecordFlush;
    static std::atomic<bool> stop;
    static size_t cutAt, seen;
    stop = false;
    cutAt = stopAt;
    seen = 0;
    fileStepFault = [](FileStep, const std::string&) -> DWORD {
      if (seen++ == cutAt) stop = true;
      return 0;
    };
    FinishInstall(std::move(*finish), stop);
    fileStepFault = nullptr;
    flushObserver = nullptr;
    recordedSteps = nullptr;
    const bool finished = !stop;
    for (const ZipEntry& entry : later) {
      if (entry.name.find('/') == std::string::npos) continue;
      std::wstring relative = base::FromAnsi(entry.name);
      for (wchar_t& c : relative)
        if (c == L'/') c = L'\\';
      const std::string path = Narrow(Plugins(relative));
      const bool flushed = std::any_of(steps.begin(), steps.end(), [&](const Step& step) { return step.path == "flushed " + path; });
      if (!flushed && Exists(Plugins(relative))) WriteBytes(Plugins(relative), std::string(entry.data.size(), '\0'));
    }

    const RecoveryResult recovered = Recover();
    std::string said;
    for (const Step& step : steps) said += step.path + "; ";
    SCOPED_TRACE("recovery " + std::to_string(static_cast<int>(recovered.status)) + " after " + said);
    EXPECT_TRUE(recovered.status == RecoveryStatus::kKeptNew || recovered.status == RecoveryStatus::kRestored ||
                recovered.status == RecoveryStatus::kNothing)
        << static_cast<int>(recovered.status);
    const std::vector<ZipEntry>& expected =
        recovered.status == RecoveryStatus::kRestored ? earlier : later;
    for (const ZipEntry& entry : expected) {
      std::wstring relative = base::FromAnsi(entry.name);
      for (wchar_t& c : relative)
        if (c == L'/') c = L'\\';
      EXPECT_EQ(ReadBytes(Plugins(relative)), entry.data) << entry.name;
    }
    for (const wchar_t* leftover : {kRecord, L"vorlin_yun_quillo_toolbar.vq-new", L"vorlin_yun_quillo_toolbar.vq-old",
                                    L"vorlin_yun_quillo_toolbar.rb.vq-old", L"vorlin_yun_quillo_toolbar\\vorlin_yun_quillo_toolbar.vq-id"})
      EXPECT_FALSE(Exists(Plugins(leftover))) << base::ToAnsiLossy(leftover);
    if (finished) break;  // the cut came after the last step
  }
  EXPECT_GT(stopAt, 5u) << "the finishing step took fewer steps than it has files";
}

// A flush that fails: in the per-file way before the file goes live, so the install fails naming
// it and the earlier version stays; in the finishing step after the box, so the earlier version
// and the record stay for the next start, which finishes once the disk takes it.
TEST_F(RecordTest, AFlushThatFailsNeverCostsTheEarlierVersion) {
  ASSERT_TRUE(Extract(Version(1)));
  const std::vector<SnapshotItem> v1 = TakeSnapshot(plugins_);
  static std::string failing;
  fileStepFault = [](FileStep step, const std::string& path) -> DWORD {
    return step == FileStep::kFlush && path == failing ? ERROR_WRITE_FAULT : 0;
  };
  failing = Folder() + "vorlin_yun_quillo_toolbar.rb.vq-new";
  const ExtractResult refused = Extract(Version(2));
  EXPECT_EQ(refused.status, ExtractStatus::kCannotWrite);
  EXPECT_EQ(refused.subject, Plugins(L"vorlin_yun_quillo_toolbar.rb"));
  EXPECT_EQ(refused.error, DWORD{ERROR_WRITE_FAULT}) << "the flush's own error, past the removal of its copy";
  EXPECT_EQ(TakeSnapshot(plugins_), v1);

  failing = Folder() + "vorlin_yun_quillo_toolbar\\core\\part1.rb";
  WriteBytes(package_, BuildZip(Version(2)));
  std::unique_ptr<PendingFinish> finish;
  ASSERT_TRUE(ExtractZipPackage(Narrow(package_), PluginsAnsi(), nullptr, &finish));
  ASSERT_TRUE(finish);
  const RecoveryResult finished = FinishInstall(std::move(*finish), std::atomic<bool>{false});
  fileStepFault = nullptr;
  EXPECT_TRUE(finished.workLeft);
  EXPECT_TRUE(Exists(Plugins(kRecord)));
  EXPECT_TRUE(Exists(Plugins(L"vorlin_yun_quillo_toolbar.vq-old\\core\\main.rb"))) << "an earlier byte went before the flush";
  EXPECT_TRUE(Exists(Plugins(L"vorlin_yun_quillo_toolbar.rb.vq-old")));

  EXPECT_EQ(Recover().status, RecoveryStatus::kKeptNew);
  for (const wchar_t* leftover : {kRecord, L"vorlin_yun_quillo_toolbar.vq-old", L"vorlin_yun_quillo_toolbar.rb.vq-old"})
    EXPECT_FALSE(Exists(Plugins(leftover))) << base::ToAnsiLossy(leftover);
  EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar.rb")), "v2 loader");
}

// Another copy of the program holds the folder's lock and has written no record yet: the install
// must see the lock itself (no record could answer for it) and change nothing.
TEST_F(RecordTest, AnInstallRefusesWhileAnotherProcessHoldsTheLockWithoutARecord) {
  base::UniqueHandle process = vqtest::HoldLockElsewhere(plugins_);
  ASSERT_TRUE(process) << "the lock holder (VQ_LOCK_HOLDER) never took the lock";
  ASSERT_FALSE(Exists(Plugins(kRecord)));
  const std::vector<SnapshotItem> before = TakeSnapshot(plugins_);

  EXPECT_EQ(Extract(Version(2)).status, ExtractStatus::kBusy);
  EXPECT_EQ(TakeSnapshot(plugins_), before);

  TerminateProcess(process.get(), 0);
  WaitForSingleObject(process.get(), INFINITE);
  EXPECT_TRUE(Extract(Version(2)));
}

// A record that its own reading would refuse as too large is never written: a package whose plan
// would need one is refused before any change, as beyond what a package may be.
TEST_F(RecordTest, APackageWhoseRecordWouldBeTooLargeIsRefusedBeforeAnyChange) {
  std::vector<ZipEntry> entries;
  const std::string folderName(110, 'f'), fileName(40, 'n');
  for (int i = 0; i < 52000; ++i) {
    const std::string number = std::to_string(i);
    ZipEntry entry = File("vorlin_yun_quillo_toolbar/" + folderName + number + "/" + fileName + ".rb", "");
    entry.deflate = false;
    entries.push_back(entry);
  }
  ZipOptions zip64;
  zip64.zip64EndRecords = true;
  const std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
  const ExtractResult refused = ExtractBytes(BuildZip(entries, zip64), PluginsAnsi());
  EXPECT_EQ(refused.status, ExtractStatus::kNotWhole);
  EXPECT_EQ(TakeSnapshot(plugins_), before);
}

// An update whose every file name differs from the earlier version's: every new name is there,
// and what the package does not name (the earlier names, the user's own file) is carried over
// unchanged, as nothing tells the earlier version's files from the user's; the way back the same.
TEST_F(RecordTest, AnUpdateWhoseNamesAllChangeCarriesWhatThePackageDoesNotName) {
  auto named = [](const std::string& prefix) {
    std::vector<ZipEntry> entries{File("vorlin_yun_quillo_toolbar.rb", prefix + " loader")};
    for (int i = 0; i < 30; ++i)
      entries.push_back(File("vorlin_yun_quillo_toolbar/core/" + prefix + std::to_string(i) + ".rb", prefix + std::string(40 + i, 'x')));
    return entries;
  };
  const std::vector<ZipEntry> a = named("a"), b = named("b");
  ASSERT_TRUE(Extract(a));
  ASSERT_TRUE(Extract(b));  // both sets of names there from now on
  const std::wstring mine = Plugins(L"vorlin_yun_quillo_toolbar\\core\\settings.ini");
  WriteBytes(mine, "my settings");
  for (const std::vector<ZipEntry>* version : {&b, &a}) {
    ASSERT_TRUE(Extract(*version));
    const std::vector<ZipEntry>& other = version == &b ? a : b;
    for (const ZipEntry& entry : *version) {
      std::wstring relative = base::FromAnsi(entry.name);
      for (wchar_t& c : relative)
        if (c == L'/') c = L'\\';
      EXPECT_EQ(ReadBytes(Plugins(relative)), entry.data) << entry.name;
    }
    for (size_t i = 1; i < other.size(); ++i) {
      std::wstring relative = base::FromAnsi(other[i].name);
      for (wchar_t& c : relative)
        if (c == L'/') c = L'\\';
      EXPECT_EQ(ReadBytes(Plugins(relative)), other[i].data) << other[i].name;
    }
    EXPECT_EQ(ReadBytes(mine), "my settings");
    for (const wchar_t* leftover : {kRecord, L"vorlin_yun_quillo_toolbar.vq-new", L"vorlin_yun_quillo_toolbar.vq-old"})
      EXPECT_FALSE(Exists(Plugins(leftover))) << base::ToAnsiLossy(leftover);
  }
}

// A close stops the background finishing step between two files, long before its end: the record
// stays with part of the earlier version, and the next start finishes it.
TEST_F(RecordTest, AStopEndsTheBackgroundFinishingStepEarly) {
  ASSERT_TRUE(Extract(Version(1, 400)));
  WriteBytes(package_, BuildZip(Version(2, 400)));
  std::unique_ptr<PendingFinish> finish;
  ASSERT_TRUE(ExtractZipPackage(Narrow(package_), PluginsAnsi(), nullptr, &finish));
  ASSERT_TRUE(finish);
  // A slow disk: the step takes seconds to its end, and a stop that does not stop it waits them out
  // and finds the record gone.
  fileStepFault = [](FileStep, const std::string&) -> DWORD {
    Sleep(5);
    return 0;
  };
  FinishInBackground(std::move(finish), nullptr, 0);
  StopFinishing();
  fileStepFault = nullptr;
  EXPECT_TRUE(Exists(Plugins(kRecord)));
  EXPECT_TRUE(Exists(Plugins(L"vorlin_yun_quillo_toolbar.vq-old\\core\\part399.rb")));

  EXPECT_EQ(Recover().status, RecoveryStatus::kKeptNew);
  for (const wchar_t* leftover : {kRecord, L"vorlin_yun_quillo_toolbar.vq-old", L"vorlin_yun_quillo_toolbar.rb.vq-old"})
    EXPECT_FALSE(Exists(Plugins(leftover))) << base::ToAnsiLossy(leftover);
}

// ---- The finishing step, left for later ----

// An update leaves the flushes and the earlier copy of the plug-in's folder to a step that nobody
// waits for. The folder stays held from the install to that step's end, so no other writer comes
// between the two: not another thread of this process, not another process (which cannot open the
// lock file). The step stops between two files when told, and whatever it left the next start
// finishes from the record.
TEST_F(RecordTest, TheFinishingStepKeepsTheInstallsHoldAndMayBeStopped) {
  ASSERT_TRUE(Extract(Version(1, 40)));
  WriteBytes(package_, BuildZip(Version(2, 40)));
  std::unique_ptr<PendingFinish> finish;
  ASSERT_TRUE(ExtractZipPackage(Narrow(package_), PluginsAnsi(), nullptr, &finish));
  ASSERT_TRUE(finish);
  EXPECT_TRUE(Exists(Plugins(kRecord)));
  EXPECT_TRUE(Exists(Plugins(L"vorlin_yun_quillo_toolbar.vq-old\\core\\part39.rb")));
  auto otherThreadMayWrite = [] {
    bool may = false;
    std::thread([&] { may = WritesToken::TryTake().has_value(); }).join();
    return may;
  };
  auto otherProcessMayWrite = [&] {
    base::UniqueFile lock(CreateFileW(Plugins(L"vorlin_yun_quillo_toolbar.vq-lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, OPEN_EXISTING, 0, nullptr));
    return static_cast<bool>(lock) || GetLastError() != ERROR_SHARING_VIOLATION;
  };
  EXPECT_FALSE(otherThreadMayWrite());
  EXPECT_FALSE(otherProcessMayWrite());

  // On a thread of its own, as the program runs it: adopted there, the hold is no longer the
  // installing thread's, which may not write beside the step.
  std::atomic<bool> stop{true};
  std::promise<void> adopted, looked;
  std::thread finisher([&] {
    finish->held.Adopt();
    adopted.set_value();
    looked.get_future().wait();
    FinishInstall(std::move(*finish), stop);
  });
  adopted.get_future().wait();
  EXPECT_FALSE(WritesToken::TryTake().has_value()) << "the installing thread could write beside the step";
  looked.set_value();
  finisher.join();
  EXPECT_TRUE(Exists(Plugins(kRecord))) << "a stopped step keeps the record";
  EXPECT_TRUE(Exists(Plugins(L"vorlin_yun_quillo_toolbar.vq-old")));
  EXPECT_TRUE(otherThreadMayWrite()) << "the finished step let the folder go";
  EXPECT_TRUE(otherProcessMayWrite());

  EXPECT_EQ(Recover().status, RecoveryStatus::kKeptNew);
  for (const wchar_t* leftover : {kRecord, L"vorlin_yun_quillo_toolbar.vq-old", L"vorlin_yun_quillo_toolbar.rb.vq-old"})
    EXPECT_FALSE(Exists(Plugins(leftover))) << base::ToAnsiLossy(leftover);
  EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\core\\part39.rb")), Version(2, 40).back().data);
}

// ---- What the recovery calls whole ----

// The state a power cut can leave after the two folders swapped: the new tree in place, the
// earlier one aside, the loader replaced with its copy kept. The record as the install wrote it.
class SwappedStateTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    ASSERT_TRUE(Extract(Version(1)));
    ASSERT_TRUE(DeleteFileW(Plugins(kOldCoreFile).c_str()));  // carried over, and no file of the record's
    ASSERT_TRUE(MoveFileW(Plugins(L"vorlin_yun_quillo_toolbar").c_str(), Plugins(L"vorlin_yun_quillo_toolbar.vq-old").c_str()));
    ASSERT_TRUE(MoveFileW(Plugins(L"vorlin_yun_quillo_toolbar.rb").c_str(), Plugins(L"vorlin_yun_quillo_toolbar.rb.vq-old").c_str()));
    InstallPlan journal;
    journal.swapFolder = "vorlin_yun_quillo_toolbar";
    journal.swapHadEarlier = true;
    journal.createdFolders = {"vorlin_yun_quillo_toolbar.vq-new", "vorlin_yun_quillo_toolbar.vq-new\\core"};
    for (const ZipEntry& entry : Version(1)) {
      std::string relative = entry.name.substr(sizeof "vorlin_yun_quillo_toolbar" );
      for (char& c : relative)
        if (c == '/') c = '\\';
      if (entry.name.find('/') != std::string::npos) journal.earlierFiles.push_back(relative);
    }
    journal.earlierFolders = {"core"};
    CreateFolders(Plugins(L"vorlin_yun_quillo_toolbar\\core"));
    for (const ZipEntry& entry : Version(2)) {
      std::string path = entry.name;
      for (char& c : path)
        if (c == '/') c = '\\';
      WriteBytes(Plugins(base::FromAnsi(path)), entry.data);
      PlannedFile file{path, path.find('\\') == std::string::npos, entry.data.size(), Crc32Of(entry.data)};
      file.swapped = path.find('\\') != std::string::npos;
      journal.files.push_back(file);
    }
    ASSERT_TRUE(WriteJournal(Folder(), journal));
    planted_ = journal;
  }
  InstallPlan planted_;  // the record as SetUp wrote it
  void ExpectVersion(int version) {
    for (const ZipEntry& entry : Version(version)) {
      std::wstring relative = base::FromAnsi(entry.name);
      for (wchar_t& c : relative)
        if (c == L'/') c = L'\\';
      EXPECT_EQ(ReadBytes(Plugins(relative)), entry.data) << entry.name;
    }
    for (const wchar_t* leftover : {kRecord, L"vorlin_yun_quillo_toolbar.vq-new", L"vorlin_yun_quillo_toolbar.vq-old",
                                    L"vorlin_yun_quillo_toolbar.rb.vq-old"})
      EXPECT_FALSE(Exists(Plugins(leftover))) << base::ToAnsiLossy(leftover);
  }
  // One new file of the same size with other bytes, as a power cut leaves it (zeros).
  void ZeroOneNewFile() {
    const std::wstring path = Plugins(L"vorlin_yun_quillo_toolbar\\core\\part1.rb");
    WriteBytes(path, std::string(ReadBytes(path).size(), '\0'));
  }
};

// The same state as this release's install leaves it: the record and the live folder carry one
// install id, and the new files need not have reached the disk before the box.
class BoundSwappedStateTest : public SwappedStateTest {
 protected:
  void SetUp() override {
    SwappedStateTest::SetUp();
    planted_.installId = NewInstallId();
    ASSERT_TRUE(DeleteFileW(Plugins(kRecord).c_str()));
    ASSERT_TRUE(WriteJournal(Folder(), planted_));
    WriteBytes(IdFile(), planted_.installId + "\n");
  }
  std::wstring IdFile() const { return Plugins(L"vorlin_yun_quillo_toolbar\\vorlin_yun_quillo_toolbar.vq-id"); }
  // Files a power cut caught before their data was on the disk: one of zeros, one cut short.
  void CutNewFiles() {
    ZeroOneNewFile();
    const std::wstring path = Plugins(L"vorlin_yun_quillo_toolbar\\core\\part2.rb");
    WriteBytes(path, ReadBytes(path).substr(0, 3));
  }
};

TEST_F(BoundSwappedStateTest, EveryNewFileWholeFinishesTheNewVersionAndTheIdGoes) {
  EXPECT_EQ(Recover().status, RecoveryStatus::kKeptNew);
  ExpectVersion(2);
  EXPECT_FALSE(Exists(IdFile()));
}

TEST_F(BoundSwappedStateTest, NewFilesShortOfTheirBytesGoAsideWithTheirFolder) {
  CutNewFiles();
  const RecoveryResult recovered = Recover();
  EXPECT_EQ(recovered.status, RecoveryStatus::kRestored);
  EXPECT_TRUE(recovered.leftAlone.empty());
  ExpectVersion(1);
}

// Without this install's id the live folder is not known to be its own: it is never moved, nor is
// anything in it deleted; the record is set aside.
TEST_F(BoundSwappedStateTest, ALiveFolderWithoutTheRecordsIdIsNeverMoved) {
  for (const char* id : {"", "another install's id"}) {
    SCOPED_TRACE(*id ? id : "no id");
    SetUp();
    CutNewFiles();
    if (*id)
      WriteBytes(IdFile(), std::string(id) + "\n");
    else
      ASSERT_TRUE(DeleteFileW(IdFile().c_str()));
    const std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
    EXPECT_EQ(Recover().status, RecoveryStatus::kDamaged);
    ASSERT_TRUE(MoveFileW(Plugins(kSetAside).c_str(), Plugins(kRecord).c_str()));
    EXPECT_EQ(TakeSnapshot(plugins_), before);
  }
}

TEST_F(SwappedStateTest, EveryNewFileWholeFinishesTheNewVersion) {
  EXPECT_EQ(Recover().status, RecoveryStatus::kKeptNew);
  ExpectVersion(2);
}

TEST_F(SwappedStateTest, ANewFileOfTheRightSizeButOtherBytesPutsTheEarlierVersionBack) {
  ZeroOneNewFile();
  EXPECT_EQ(Recover().status, RecoveryStatus::kRestored);
  ExpectVersion(1);
}

TEST_F(SwappedStateTest, WithTheEarlierTreeGoneADamagedNewVersionIsNeverCalledRestored) {
  ZeroOneNewFile();
  RemoveTree(Plugins(L"vorlin_yun_quillo_toolbar.vq-old"));
  RecoveryResult recovered = Recover();
  EXPECT_EQ(recovered.status, RecoveryStatus::kNeitherWhole);
  EXPECT_EQ(recovered.subject, Plugins(L"vorlin_yun_quillo_toolbar\\core\\part1.rb"));
  EXPECT_TRUE(Exists(Plugins(kRecord)));
  // A new install repairs it.
  EXPECT_TRUE(Extract(Version(3)));
  ExpectVersion(3);
}

// A file the package does not name goes from the earlier tree into the new one only while its
// place there is free; when something else took that place, the user's file stays where it was.
TEST_F(SwappedStateTest, AUserFileWhosePlaceInTheNewTreeIsTakenStaysInTheEarlierTree) {
  const std::wstring mine = Plugins(L"vorlin_yun_quillo_toolbar.vq-old\\core\\settings.ini");
  const std::wstring taken = Plugins(L"vorlin_yun_quillo_toolbar\\core\\settings.ini");
  WriteBytes(mine, "my settings");
  WriteBytes(taken, "another program's");
  planted_.earlierFiles.push_back("core\\settings.ini");
  planted_.carriedFiles.push_back("core\\settings.ini");
  ASSERT_TRUE(WriteJournal(Folder(), planted_));

  EXPECT_EQ(Recover().status, RecoveryStatus::kKeptNew);
  EXPECT_EQ(ReadBytes(mine), "my settings");
  EXPECT_EQ(ReadBytes(taken), "another program's");
  EXPECT_TRUE(Exists(Plugins(kRecord))) << "kept for the next start, which moves it once its place is free";
}

// The fresh sibling still there means the swap never happened, however whole its files are.
TEST_F(SwappedStateTest, AFreshSiblingStillThereIsNeverTakenAsTheNewVersion) {
  ASSERT_TRUE(MoveFileW(Plugins(L"vorlin_yun_quillo_toolbar").c_str(), Plugins(L"vorlin_yun_quillo_toolbar.vq-new").c_str()));
  ASSERT_TRUE(MoveFileW(Plugins(L"vorlin_yun_quillo_toolbar.vq-old").c_str(), Plugins(L"vorlin_yun_quillo_toolbar").c_str()));
  WriteBytes(Plugins(L"vorlin_yun_quillo_toolbar.rb"), "v2 loader");
  EXPECT_EQ(Recover().status, RecoveryStatus::kRestored);
  ExpectVersion(1);
}

// A re-install of the version already there, killed while it wrote the fresh sibling: every file
// at its final name is whole, yet the install never swapped. The sibling goes, or every later
// update would find its name taken and go file by file.
TEST_F(SwappedStateTest, AWholeSiblingOfTheSameVersionGoesAndTheNextUpdateSwapsAgain) {
  RemoveTree(Plugins(L"vorlin_yun_quillo_toolbar.vq-old"));
  ASSERT_TRUE(DeleteFileW(Plugins(L"vorlin_yun_quillo_toolbar.rb.vq-old").c_str()));
  for (const ZipEntry& entry : Version(2)) {
    if (entry.name.find('/') == std::string::npos) continue;
    std::wstring relative = base::FromAnsi(entry.name.substr(sizeof "vorlin_yun_quillo_toolbar"));
    for (wchar_t& c : relative)
      if (c == L'/') c = L'\\';
    CreateFolders(Plugins(L"vorlin_yun_quillo_toolbar.vq-new\\core"));
    WriteBytes(Plugins(L"vorlin_yun_quillo_toolbar.vq-new\\" + relative), entry.data);
  }
  EXPECT_EQ(Recover().status, RecoveryStatus::kRestored);
  ExpectVersion(2);

  std::vector<Step> steps;
  recordedSteps = &steps;
  fileStepFault = RecordStep;
  ASSERT_TRUE(Extract(Version(3)));
  fileStepFault = nullptr;
  recordedSteps = nullptr;
  ExpectVersion(3);
  EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [](const Step& step) { return step.kind == FileStep::kFolderSwap; }))
      << "the update went file by file";
}

// A file the undo must move, held by another program: nothing is moved at all (no earlier loader
// over a folder that is not its own), the record stays, and once the hold ends the earlier
// version comes back whole.
TEST_F(SwappedStateTest, AHeldFileStopsTheUndoBeforeItsFirstStep) {
  // A holder that shares nothing, and one that shares reading, writing and deleting: either way the
  // file is not the undo's to move while it is open.
  for (DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
    SCOPED_TRACE(share ? "sharing everything" : "sharing nothing");
    SetUp();
    ZeroOneNewFile();
    const std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
    const std::wstring held = Plugins(L"vorlin_yun_quillo_toolbar.vq-old\\core\\part2.rb");
    {
      base::UniqueFile hold(CreateFileW(held.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(hold);
      RecoveryResult recovered = Recover();
      EXPECT_EQ(recovered.status, RecoveryStatus::kIncomplete);
      EXPECT_EQ(recovered.subject, held);
    }
    EXPECT_EQ(TakeSnapshot(plugins_), before);
    EXPECT_EQ(Recover().status, RecoveryStatus::kRestored);
    ExpectVersion(1);
  }
}

// Cut after the swap, before the user's files were carried over: the next start carries them into
// the new tree, whose place for them is free, and finishes.
TEST_F(SwappedStateTest, AUserFileNotYetCarriedIsCarriedByTheNextStart) {
  const std::wstring mine = Plugins(L"vorlin_yun_quillo_toolbar.vq-old\\core\\settings.ini");
  WriteBytes(mine, "my settings");
  planted_.earlierFiles.push_back("core\\settings.ini");
  planted_.carriedFiles.push_back("core\\settings.ini");
  ASSERT_TRUE(DeleteFileW(Plugins(kRecord).c_str()));
  ASSERT_TRUE(WriteJournal(Folder(), planted_));

  EXPECT_EQ(Recover().status, RecoveryStatus::kKeptNew);
  ExpectVersion(2);
  EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\core\\settings.ini")), "my settings");
}

// ---- The user's own files in the plug-in's folder ----

BY_HANDLE_FILE_INFORMATION Identity(const std::wstring& path) {
  base::UniqueFile file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  GetFileInformationByHandle(file.get(), &info);
  return info;
}

// A file the package does not name is moved into the new folder, not copied: it stays the same
// file, and an update killed or undone gives it back to the earlier folder.
TEST_F(RecordTest, AFileThePackageDoesNotNameIsMovedNotCopied) {
  ASSERT_TRUE(Extract(Version(1)));
  const std::wstring mine = Plugins(L"vorlin_yun_quillo_toolbar\\core\\settings.ini");
  WriteBytes(mine, "my settings");
  const BY_HANDLE_FILE_INFORMATION before = Identity(mine);
  std::vector<Step> steps;
  recordedSteps = &steps;
  fileStepFault = RecordStep;
  ASSERT_TRUE(Extract(Version(2)));
  fileStepFault = nullptr;
  recordedSteps = nullptr;
  EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [](const Step& step) { return step.kind == FileStep::kFolderSwap; }))
      << "the update went file by file, where nothing is carried";
  const BY_HANDLE_FILE_INFORMATION after = Identity(mine);
  EXPECT_EQ(ReadBytes(mine), "my settings");
  EXPECT_EQ(after.nFileIndexLow, before.nFileIndexLow);
  EXPECT_EQ(after.nFileIndexHigh, before.nFileIndexHigh);
}

// Held open by another program for reading, a file the package does not name would stop the
// folder's rename on Windows: the update takes the per-file way for the folder instead, lands, and
// leaves that file alone.
TEST_F(RecordTest, AUserFileHeldOpenDoesNotStopTheUpdate) {
  ASSERT_TRUE(Extract(Version(1)));
  const std::wstring mine = Plugins(L"vorlin_yun_quillo_toolbar\\notes.txt");
  WriteBytes(mine, "my notes");
  {
    base::UniqueFile reader(CreateFileW(mine.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader);
    ASSERT_TRUE(Extract(Version(2)));
  }
  EXPECT_EQ(ReadBytes(mine), "my notes");
  for (const ZipEntry& entry : Version(2)) {
    std::wstring relative = base::FromAnsi(entry.name);
    for (wchar_t& c : relative)
      if (c == L'/') c = L'\\';
    EXPECT_EQ(ReadBytes(Plugins(relative)), entry.data) << entry.name;
  }
  EXPECT_FALSE(Exists(Plugins(kRecord)));
}

// ---- The per-file way ----

// A kept-back copy that cannot be deleted keeps the record, so that the next start removes it.
TEST_F(RecordTest, AKeptCopyThatCannotGoKeepsTheRecordForTheNextStart) {
  ASSERT_TRUE(Extract({File("vorlin_yun_quillo_toolbar.rb", "v1 loader")}));
  fileStepFault = [](FileStep kind, const std::string& path) -> DWORD {
    const std::string kept = "vorlin_yun_quillo_toolbar.rb.vq-old";
    return kind == FileStep::kRemove && path.size() >= kept.size() &&
                   path.compare(path.size() - kept.size(), kept.size(), kept) == 0
               ? ERROR_WRITE_PROTECT
               : 0;
  };
  ASSERT_TRUE(Extract({File("vorlin_yun_quillo_toolbar.rb", "v2 loader")}));
  fileStepFault = nullptr;
  EXPECT_TRUE(Exists(Plugins(L"vorlin_yun_quillo_toolbar.rb.vq-old")));
  EXPECT_TRUE(Exists(Plugins(kRecord)));
  EXPECT_EQ(Recover().status, RecoveryStatus::kKeptNew);
  EXPECT_FALSE(Exists(Plugins(L"vorlin_yun_quillo_toolbar.rb.vq-old")));
  EXPECT_FALSE(Exists(Plugins(kRecord)));
  EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar.rb")), "v2 loader");
}

// ---- No folder, no recovery ----

// With both variables unset the Plugins folders have no path; a record at the drive's root, where
// an empty path would lead, is never read.
TEST_F(RecordTest, WithoutTheVariablesNothingAtTheDrivesRootIsTouched) {
  const std::wstring rootRecord = L"C:\\vorlin_yun_quillo_toolbar.vq-journal";
  const std::wstring rootLoader = L"C:\\vorlin_yun_quillo_toolbar.rb", rootKept = rootLoader + L".vq-old";
  // As a finished install would leave them: a recovery that took the root for a folder would
  // delete the kept copy and the record.
  WriteBytes(rootRecord, Head() + NewFile("vorlin_yun_quillo_toolbar.rb", "new") + "end\n");
  WriteBytes(rootLoader, "new");
  WriteBytes(rootKept, "someone's");
  wchar_t current[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, current);
  SetCurrentDirectoryW(L"C:\\");  // "\\" then means the root the record is at
  const std::string appData = getenv("APPDATA") ? getenv("APPDATA") : "";
  const std::string allUsers = getenv("ALLUSERSPROFILE") ? getenv("ALLUSERSPROFILE") : "";
  _putenv("APPDATA=");
  _putenv("ALLUSERSPROFILE=");
  InstallOutcome outcome = RecoverPluginFolders(L"SketchUp 2021");
  _putenv(("APPDATA=" + appData).c_str());
  _putenv(("ALLUSERSPROFILE=" + allUsers).c_str());
  EXPECT_EQ(outcome.result, InstallResult::kInstalled);
  for (const char* folder : {"", "\\", "Plugins"}) EXPECT_EQ(RecoverInterruptedInstall(folder).status, RecoveryStatus::kNothing);
  SetCurrentDirectoryW(current);
  EXPECT_EQ(ReadBytes(rootKept), "someone's");
  EXPECT_TRUE(Exists(rootRecord));
  for (const std::wstring& path : {rootRecord, rootLoader, rootKept}) DeleteFileW(path.c_str());
}

}  // namespace
}  // namespace ziptest
