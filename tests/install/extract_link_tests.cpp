// Links made from outside, as another account could make them in a shared Plugins folder: the
// install writes, moves and deletes only what still reaches its own path below the folder as it was
// when the install began, and a folder that the user reached through a link of their own still
// installs. Real files and Unix links under Wine.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include "base/text.h"
#include "install/archive/install_journal.h"
#include "install/archive/install_recovery.h"
#include "install/archive/package_extract.h"
#include "install/extract_fixture.h"
#include "support/unix_link.h"

namespace ziptest {
namespace {

constexpr char kWork[] = "the user's work outside the Plugins folder";

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class LinkTest : public ExtractTest {
 protected:
  void SetUp() override {
    ExtractTest::SetUp();
    outside_ = root_ + L"\\outside";
    CreateFolders(outside_);
    WriteBytes(outside_ + L"\\old.rb", "outside, under the core file's name");
    WriteBytes(outside_ + L"\\work.rb", kWork);
    outsideBefore_ = TakeSnapshot(outside_);
  }
  void TearDown() override {
    extractPointReached = nullptr;
    for (const std::wstring& link : links_) vqtest::RemoveUnixLink(link);
    links_.clear();
    ExtractTest::TearDown();
  }

  void Link(const std::wstring& link, const std::wstring& target) {
    ASSERT_TRUE(vqtest::MakeUnixLink(link, target));
    links_.push_back(link);
  }

  std::wstring outside_;
  std::vector<SnapshotItem> outsideBefore_;
  std::vector<std::wstring> links_;
};

// ---- A folder swapped for a link after the checks ----

struct SwapCase {
  const char* what;
  ExtractPoint when;
  bool oneFolder;            // the plug-in's folder written whole as a fresh sibling, else file by file
  const wchar_t* named;      // what the failure names, below the Plugins folder
};

TEST_F(LinkTest, AFolderSwappedForALinkAfterTheChecksIsNotWrittenThrough) {
  const std::wstring core = Plugins(L"vorlin_yun_quillo_toolbar\\core"), moved = root_ + L"\\moved";
  const SwapCase cases[] = {
      {"fresh sibling, before the first write", ExtractPoint::kLayoutChecked, true, kOldCoreFile},
      {"fresh sibling, before the renames", ExtractPoint::kAllStaged, true, kOldCoreFile},
      {"file by file, before the first write", ExtractPoint::kLayoutChecked, false,
       L"vorlin_yun_quillo_toolbar\\core\\new.rb"},
      {"file by file, before the renames", ExtractPoint::kAllStaged, false, L"vorlin_yun_quillo_toolbar\\core"},
  };
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The fresh sibling's name taken: the folder is written file by file.
    if (!c.oneFolder) TakeFreshSiblingName();
    const std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
    std::vector<ZipEntry> entries = GoodEntries();
    if (c.oneFolder) {
      entries.push_back(File("vorlin_yun_quillo_toolbar/core/new.rb", "new core"));
    } else {
      // The one file in the linked folder is new.
      entries = {File("vorlin_yun_quillo_toolbar.rb", "loader"), File("vorlin_yun_quillo_toolbar/core/new.rb", "new")};
    }
    bool swapped = false;
    extractPointReached = [&](ExtractPoint point) {
      if (point == c.when) swapped = vqtest::SwapFolderForLink(core, moved, outside_);
    };

    ExtractResult result = Extract(entries);
    extractPointReached = nullptr;

    ASSERT_TRUE(swapped);
    EXPECT_EQ(result.status, ExtractStatus::kReparsePoint);
    EXPECT_EQ(result.subject, Plugins(c.named));
    EXPECT_EQ(TakeSnapshot(outside_), outsideBefore_);
    // The other account's swap taken back: the folder is as it was before the install.
    ASSERT_TRUE(vqtest::RemoveUnixLink(core));
    ASSERT_TRUE(MoveFileW(moved.c_str(), core.c_str()));
    // A staged copy written before the swap went with the moved folder, out of the install's reach.
    if (!c.oneFolder && c.when == ExtractPoint::kAllStaged) {
      EXPECT_TRUE(DeleteFileW(Plugins(L"vorlin_yun_quillo_toolbar\\core\\new.rb.vq-new").c_str()));
    }
    EXPECT_EQ(TakeSnapshot(plugins_), before);
  }
}

// ---- File links at the names the install moves or deletes ----

TEST_F(LinkTest, AFileLinkAsTheLoaderIsRefusedByNameAndItsTargetStays) {
  SetFileAttributesW(Plugins(kOldLoader).c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(DeleteFileW(Plugins(kOldLoader).c_str()));
  Link(Plugins(kOldLoader), outside_ + L"\\work.rb");

  ExtractResult result = ExpectRefusedUnchanged(GoodEntries());

  EXPECT_EQ(result.status, ExtractStatus::kReparsePoint);
  EXPECT_EQ(result.subject, Plugins(kOldLoader));
  EXPECT_EQ(TakeSnapshot(outside_), outsideBefore_);
  EXPECT_EQ(ReadBytes(Plugins(kOldLoader)), kWork) << "the link itself stays";
}

struct LeftoverCase {
  const char* what;
  const wchar_t* link;  // below the Plugins folder, to the user's work outside
  bool loaderThere;     // the file the leftover would stand for
};

// Copies that an install without a record left are taken over or put back by the next install, and
// its record replaced; under such a name a link is none of these: the install stops and names it.
TEST_F(LinkTest, ALinkUnderALeftoverNameStopsTheInstallAndItsTargetStays) {
  const LeftoverCase cases[] = {
      {"staged copy", L"vorlin_yun_quillo_toolbar.rb.vq-new", true},
      {"kept-back copy beside its file", L"vorlin_yun_quillo_toolbar.rb.vq-old", true},
      {"kept-back copy of a missing file", L"vorlin_yun_quillo_toolbar.rb.vq-old", false},
      {"the install's record", L"vorlin_yun_quillo_toolbar.vq-journal", true},
  };
  for (const LeftoverCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (!c.loaderThere) {
      SetFileAttributesW(Plugins(kOldLoader).c_str(), FILE_ATTRIBUTE_NORMAL);
      ASSERT_TRUE(DeleteFileW(Plugins(kOldLoader).c_str()));
    }
    Link(Plugins(c.link), outside_ + L"\\work.rb");

    ExtractResult result = ExpectRefusedUnchanged(GoodEntries());

    EXPECT_EQ(result.status, ExtractStatus::kReparsePoint);
    EXPECT_EQ(result.subject, Plugins(c.link));
    EXPECT_EQ(TakeSnapshot(outside_), outsideBefore_);
    EXPECT_EQ(c.loaderThere, Exists(Plugins(kOldLoader)));
    TearDown();
  }
}

enum class Loader { kOld, kNew, kMissing };

struct RecordedCase {
  const char* what;
  const wchar_t* link;  // below the Plugins folder, to the user's work outside
  Loader loader;        // at its final name; kNew: in place and whole, so the recovery keeps it
  RecoveryStatus status;
};

// A record names a file's staged and kept-back copies; the recovery removes the one and puts back
// the other, never through a link under either name.
TEST_F(LinkTest, TheRecoveryLeavesALinkUnderARecordedNameAlone) {
  const std::string loaderData = "the new loader";
  const RecordedCase cases[] = {
      {"staged copy, undone", L"vorlin_yun_quillo_toolbar.rb.vq-new", Loader::kOld, RecoveryStatus::kRestored},
      {"kept-back copy, nothing to put back", L"vorlin_yun_quillo_toolbar.rb.vq-old", Loader::kMissing,
       RecoveryStatus::kNeitherWhole},
      {"kept-back copy, finished", L"vorlin_yun_quillo_toolbar.rb.vq-old", Loader::kNew, RecoveryStatus::kKeptNew},
  };
  for (const RecordedCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    SetFileAttributesW(Plugins(kOldLoader).c_str(), FILE_ATTRIBUTE_NORMAL);
    if (c.loader == Loader::kNew) WriteBytes(Plugins(kOldLoader), loaderData);
    if (c.loader == Loader::kMissing) {
      ASSERT_TRUE(DeleteFileW(Plugins(kOldLoader).c_str()));
    }
    Link(Plugins(c.link), outside_ + L"\\work.rb");
    InstallPlan journal;
    journal.files = {{"vorlin_yun_quillo_toolbar.rb", true, loaderData.size(),
                      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(loaderData.data()),
                                                  static_cast<uInt>(loaderData.size())))}};
    ASSERT_TRUE(WriteJournal(PluginsAnsi() + "\\", journal));

    RecoveryResult recovered = RecoverInterruptedInstall(PluginsAnsi());

    EXPECT_EQ(recovered.status, c.status);
    if (c.status == RecoveryStatus::kNeitherWhole) {
      EXPECT_EQ(recovered.subject, Plugins(kOldLoader));
      EXPECT_TRUE(Exists(Plugins(L"vorlin_yun_quillo_toolbar.vq-journal"))) << "the record stays for a new install";
    }
    EXPECT_EQ(TakeSnapshot(outside_), outsideBefore_);
    EXPECT_EQ(ReadBytes(Plugins(c.link)), kWork) << "the link itself stays";
    const bool loaderThere = c.loader != Loader::kMissing;
    EXPECT_EQ(Exists(Plugins(kOldLoader)), loaderThere);
    if (loaderThere) {
      EXPECT_EQ(ReadBytes(Plugins(kOldLoader)), c.loader == Loader::kNew ? loaderData : "old loader");
    }
    TearDown();
  }
}

// ---- The user's own links at or above the Plugins folder ----

TEST_F(LinkTest, APluginsFolderReachedThroughALinkStillInstallsAndUpdates) {
  struct Reached {
    const char* what;
    std::wstring link, target, plugins;  // plugins: the folder named to the install, through the link
  };
  const Reached cases[] = {
      {"the folder itself", root_ + L"\\SharedPlugins", plugins_, root_ + L"\\SharedPlugins"},
      {"a folder above it", root_ + L"\\MovedData", root_ + L"\\SketchUp 2021",
       root_ + L"\\MovedData\\SketchUp\\Plugins"},
  };
  for (const Reached& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Link(c.link, c.target);
    std::vector<ZipEntry> version1 = GoodEntries(), version2 = GoodEntries();
    version1.push_back(File("vorlin_yun_quillo_toolbar/core/main.rb", "v1 main"));
    for (ZipEntry& entry : version2) entry.data = "v2 " + entry.data;
    version2.push_back(File("vorlin_yun_quillo_toolbar/fresh.rb", "v2 fresh"));

    for (const std::vector<ZipEntry>* version : {&version1, &version2}) {
      WriteBytes(package_, BuildZip(*version));
      ExtractResult result = ExtractZipPackage(Narrow(package_), Narrow(c.plugins), nullptr);
      EXPECT_TRUE(result) << static_cast<int>(result.status) << " " << Narrow(result.subject);
    }
    EXPECT_EQ(ReadBytes(Plugins(kOldLoader)), version2[0].data);
    EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\fresh.rb")), "v2 fresh");
    EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\core\\main.rb")), "v1 main") << "carried over";
    EXPECT_EQ(ReadBytes(Plugins(kOtherPlugin)), "someone else's");
    TearDown();
  }
}

// ---- A name that is another file's short name ----

// Windows finds a file by its short (8.3) name too: an entry of that name would overwrite the file.
// At the top only the plug-in's own names may stand, so the file is one in the plug-in's folder,
// written whole as a fresh sibling or file by file.
TEST_F(LinkTest, AnEntryNamedAsAnotherFilesShortNameIsRefusedNamingThatFile) {
  const std::wstring settings = Plugins(L"vorlin_yun_quillo_toolbar\\core\\toolbar_settings.rb");
  for (bool fileByFile : {false, true}) {
    SCOPED_TRACE(fileByFile ? "file by file" : "fresh sibling");
    SetUp();
    if (fileByFile) TakeFreshSiblingName();
    WriteBytes(settings, "the user's settings");
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(settings.c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    const std::wstring shortName = found.cAlternateFileName;
    if (shortName.empty()) GTEST_SKIP() << "this file system gives no short names";

    std::vector<ZipEntry> entries = GoodEntries();
    entries.push_back(File("vorlin_yun_quillo_toolbar/core/" + Narrow(shortName), "over the settings"));
    ExtractResult result = ExpectRefusedUnchanged(entries);

    EXPECT_EQ(result.status, ExtractStatus::kShortNameClash) << Narrow(shortName);
    EXPECT_EQ(result.subject, settings);
    EXPECT_EQ(ReadBytes(settings), "the user's settings");
    TearDown();
  }
}

}  // namespace
}  // namespace ziptest
