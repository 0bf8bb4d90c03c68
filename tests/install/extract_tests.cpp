// Extracting sound packages: layout, names, times, attributes, sizes, zip64, target forms.
#include <gtest/gtest.h>
#include <windows.h>

#include "install/extract_fixture.h"
#include "install/archive/package_extract.h"
#include "base/text.h"

namespace ziptest {
namespace {

// The name should end in a slash, as it does in every call here, because that is how a zip marks a
// folder; the directory bit in the attributes says the same a second time. A folder has no data,
// so nothing is deflated.
ZipEntry Folder(const std::string& name) {
  ZipEntry entry;
  entry.name = name;
  entry.deflate = false;
  entry.externalAttributes = FILE_ATTRIBUTE_DIRECTORY;
  return entry;
}

// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test a
// missing path would count as a folder.
bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file at the top, written file by file, and one in the plug-in's folder, written into its fresh
// sibling.
struct Place {
  // The entry's name as the archive holds it, with forward slashes.
  const char* name;
  // The same file relative to the Plugins folder, with backslashes, as Plugins() is given it.
  const wchar_t* relative;
};
const Place kPlaces[] = {{"vorlin_yun_quillo_toolbar.rb", L"vorlin_yun_quillo_toolbar.rb"},
                         {"vorlin_yun_quillo_toolbar/core/sized.rb", L"vorlin_yun_quillo_toolbar\\core\\sized.rb"}};

// The result depends on size alone, so a test may call this again to get the expected bytes
// instead of keeping a copy. Blocks of 1000 bytes alternate: bytes 0 to 999 repeat "abcdefg",
// bytes 1000 to 1999 are noise, and so on. Size 0 gives an empty string and size 1 gives "a".
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    // The product wraps at 32 bits, which is well defined for an unsigned type. The top byte is
    // used as noise because the low bits of such a generator repeat after a short cycle.
    state = state * 1103515245 + 12345;
    // Runs and noise, so that deflate has something to find and something it cannot shrink.
    data[i] = (i / 1000) % 2 ? static_cast<char>(state >> 24) : static_cast<char>('a' + i % 7);
  }
  return data;
}

TEST(ExtractEnvironment, RunsInCodePage936EightHoursEastOfUtc) {
  // The tests with Chinese and double-byte names turn wide text into bytes of this code page and
  // back, so under another one their expectations would mean nothing.
  ASSERT_EQ(GetACP(), 936u);
  TIME_ZONE_INFORMATION zone{};
  GetTimeZoneInformation(&zone);
  ASSERT_EQ(zone.Bias, -480);  // so a missing local-to-UTC step shows as eight hours
}

TEST_F(ExtractTest, EmptyArchiveSucceedsAndChangesNothing) {
  std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
  EXPECT_TRUE(Extract({}));
  ZipOptions commented;
  // An archive comment follows the end record, so that record is no longer the last thing in the
  // file and has to be searched for.
  commented.comment = "no entries";
  EXPECT_TRUE(Extract({}, commented));
  EXPECT_EQ(TakeSnapshot(plugins_), before);
}

TEST_F(ExtractTest, ErrorPageInsteadOfAPackageFails) {
  // Plain HTML has no zip end record, the case of a download that brought a server's error text
  // instead of the archive.
  ExpectRefusedUnchangedBytes("<html><head><title>404 Not Found</title></head><body>Not Found</body></html>\r\n");
}

TEST_F(ExtractTest, MissingPackageFails) {
  std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
  EXPECT_FALSE(ExtractZipPackage(Narrow(root_ + L"\\nothing.tmp"), PluginsAnsi(), nullptr));
  EXPECT_EQ(TakeSnapshot(plugins_), before);
}

TEST_F(ExtractTest, PluginLayoutIsWrittenWithEachEntrysTime) {
  ZipEntry folder = Folder("vorlin_yun_quillo_toolbar/");
  ZipEntry core = File("vorlin_yun_quillo_toolbar/core/x.rb", "module X; end\n");
  // Both times have even seconds because a zip's DOS time counts in steps of two; an odd second
  // could not come back exact.
  core.time = {2022, 12, 31, 23, 59, 58};
  ZipEntry loader = File("vorlin_yun_quillo_toolbar.rb", "require 'x'\n", false);
  loader.time = {2021, 3, 4, 5, 6, 8};

  ASSERT_TRUE(Extract({folder, core, loader}));

  EXPECT_TRUE(IsFolder(Plugins(L"vorlin_yun_quillo_toolbar")));
  EXPECT_TRUE(IsFolder(Plugins(L"vorlin_yun_quillo_toolbar\\core")));
  EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\core\\x.rb")), core.data);
  EXPECT_EQ(ReadBytes(Plugins(kOldLoader)), loader.data);
  // The entries' times are local times (UTC+8 here).
  EXPECT_EQ(LastWriteOf(Plugins(L"vorlin_yun_quillo_toolbar\\core\\x.rb")), Ticks(UtcFileTime(2022, 12, 31, 15, 59, 58)));
  // 05:06:08 on 4 March less eight hours is 21:06:08 on 3 March, so this entry also checks that
  // the date moves back, which the one above does not.
  EXPECT_EQ(LastWriteOf(Plugins(kOldLoader)), Ticks(UtcFileTime(2021, 3, 3, 21, 6, 8)));
  // What the package does not name stays.
  EXPECT_EQ(ReadBytes(Plugins(kOldCoreFile)), "old core");
  EXPECT_EQ(ReadBytes(Plugins(kOtherPlugin)), "someone else's");
}

// The plug-in's folder is written whole as a fresh sibling, or file by file when that sibling's
// name is taken; a test that runs a package both ways starts each run from the earlier install.
enum class Way { kFreshSibling, kFileByFile };

const char* WayName(Way way) { return way == Way::kFreshSibling ? "fresh sibling" : "file by file"; }

class BothWaysTest : public ExtractTest {
 protected:
  // The framework has already run SetUp once before the test body, so that state is torn down
  // first; the framework's own TearDown then clears up after the last run. The sibling's name is
  // taken only after SetUp, since it has to be taken in the newly made folder.
  void Begin(Way way) {
    TearDown();
    SetUp();
    if (way == Way::kFileByFile) TakeFreshSiblingName();
  }
};

TEST_F(BothWaysTest, FileWithoutFolderEntriesGetsItsFolders) {
  for (Way way : {Way::kFreshSibling, Way::kFileByFile}) {
    for (bool firstInstall : {false, true}) {
      SCOPED_TRACE(std::string(WayName(way)) + (firstInstall ? ", first install" : ", over the earlier one"));
      Begin(way);
      // Only the plug-in's folder goes; the loader and the other plug-in stay. The old core file
      // goes with it, which is why it is checked below only for the run over the earlier install.
      if (firstInstall) RemoveTree(Plugins(L"vorlin_yun_quillo_toolbar"));
      ASSERT_TRUE(Extract({File("vorlin_yun_quillo_toolbar/deep/er/still/x.rb", "x")}));
      EXPECT_TRUE(IsFolder(Plugins(L"vorlin_yun_quillo_toolbar\\deep\\er\\still")));
      EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\deep\\er\\still\\x.rb")), "x");
      if (!firstInstall) {
        EXPECT_EQ(ReadBytes(Plugins(kOldCoreFile)), "old core");
      }
    }
  }
}

TEST_F(BothWaysTest, TrailingDotsAndSpacesAreDroppedAsWindowsDoes) {
  for (Way way : {Way::kFreshSibling, Way::kFileByFile}) {
    SCOPED_TRACE(WayName(way));
    Begin(way);
    // The second name has a space after each of its three parts, so trimming only the end of the
    // whole path would not be enough: the file must land in the existing plug-in folder, under
    // dir, as y.rb.
    ASSERT_TRUE(Extract({File("vorlin_yun_quillo_toolbar.rb.", "x"), File("vorlin_yun_quillo_toolbar /dir /y.rb ", "y")}));
    EXPECT_EQ(ReadBytes(Plugins(kOldLoader)), "x");
    EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\dir\\y.rb")), "y");
  }
}

TEST_F(ExtractTest, DataOfEverySizeArrivesWholeStoredAndDeflated) {
  for (bool deflate : {false, true}) {
    // The sizes sit just below, at and just above 8192, then at several such blocks with 5 bytes
    // over. The runs write over each other: the deflated empty file follows the stored one of
    // 300000 bytes, so any old data left behind would show.
    for (size_t size : {size_t{0}, size_t{1}, size_t{8191}, size_t{8192}, size_t{8193}, size_t{3 * 8192 + 5},
                        size_t{300000}}) {
      for (const Place& place : kPlaces) {
        SCOPED_TRACE(std::string(place.name) + " " + std::to_string(size) + (deflate ? " deflated" : " stored"));
        std::string data = Pattern(size);
        ASSERT_TRUE(Extract({File(place.name, data, deflate)}));
        EXPECT_EQ(ReadBytes(Plugins(place.relative)), data);
      }
    }
  }
}

TEST_F(ExtractTest, Zip64EntriesAndEndRecordsAreRead) {
  // Neither entry is large enough to need zip64. The flags ask for its fields anyway, so that
  // reading them is tested without a file of 4 GB; one entry is deflated by default and the other
  // stored.
  ZipEntry big = File("vorlin_yun_quillo_toolbar/core/zip64.rb", Pattern(20000));
  big.zip64 = true;
  ZipEntry plain = File("vorlin_yun_quillo_toolbar.rb", "plain", false);
  plain.zip64 = true;
  ZipOptions options;
  options.zip64EndRecords = true;
  ASSERT_TRUE(Extract({big, plain}, options));
  EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\core\\zip64.rb")), big.data);
  EXPECT_EQ(ReadBytes(Plugins(kOldLoader)), "plain");
}

TEST_F(BothWaysTest, ChineseNamesAreWrittenInTheCodePage) {
  for (Way way : {Way::kFreshSibling, Way::kFileByFile}) {
    SCOPED_TRACE(WayName(way));
    Begin(way);
    // The two entries carry their names in different encodings: this one is UTF-8 and flagged so,
    // the next is in the code page with no flag. Reading either in the other's encoding would give
    // a wrong file name.
    ZipEntry flagged = File(Utf8(L"vorlin_yun_quillo_toolbar/插件/工具栏.rb"), "utf-8 name");
    flagged.utf8 = true;
    ZipEntry plain = File(Narrow(L"vorlin_yun_quillo_toolbar/说明.txt"), "code-page name");
    ASSERT_TRUE(Extract({flagged, plain}));
    EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\插件\\工具栏.rb")), "utf-8 name");
    EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\说明.txt")), "code-page name");
  }
}

TEST_F(BothWaysTest, DoubleByteCharacterEndingInBackslashByteStaysOneName) {
  const std::string bytes = "\x81\x5c";
  wchar_t character = 0;
  // Makes sure that the two bytes are one valid character here; otherwise the test would be
  // checking something else.
  ASSERT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), 2, &character, 1), 1);
  const std::wstring inFolder = L"vorlin_yun_quillo_toolbar\\" + std::wstring(1, character);
  for (Way way : {Way::kFreshSibling, Way::kFileByFile}) {
    SCOPED_TRACE(WayName(way));
    Begin(way);
    // Counted after Begin, which rebuilds the folder, so whatever was put there to take the
    // sibling's name is already in the number.
    const size_t before = TakeSnapshot(plugins_).size();
    ZipEntry flagged = File(Utf8(L"vorlin_yun_quillo_toolbar/" + std::wstring(1, character) + L"1.rb"), "one");
    flagged.utf8 = true;
    ZipEntry plain = File("vorlin_yun_quillo_toolbar/" + bytes + "2.rb", "two");
    ASSERT_TRUE(Extract({flagged, plain}));

    std::vector<SnapshotItem> items = TakeSnapshot(plugins_);
    // Looks the path up in the folder's listing, so the name has to be there exactly as spelled.
    auto has = [&](const std::wstring& path) {
      for (const SnapshotItem& item : items)
        if (item.path == path) return true;
      return false;
    };
    EXPECT_TRUE(has(inFolder + L"1.rb"));
    EXPECT_TRUE(has(inFolder + L"2.rb"));
    EXPECT_EQ(ReadBytes(Plugins(inFolder + L"2.rb")), "two");
    // Split at the byte, the name would have made a folder of a lone lead byte.
    EXPECT_EQ(items.size(), before + 2);
  }
}

// At the top a read-only file is moved aside; in the plug-in's folder it goes with the earlier tree.
TEST_F(ExtractTest, ReadOnlyEntryEndsReadOnlyAndALaterInstallReplacesIt) {
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    ZipEntry entry = File(place.name, Pattern(20000));
    entry.externalAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(Extract({entry}));
    EXPECT_EQ(ReadBytes(Plugins(place.relative)), entry.data);
    EXPECT_TRUE(GetFileAttributesW(Plugins(place.relative).c_str()) & FILE_ATTRIBUTE_READONLY);

    // Only the data changes. The file on disk is now read-only through the install itself, and the
    // second install must both replace it and set the attribute again.
    entry.data = "second version";
    ASSERT_TRUE(Extract({entry}));
    EXPECT_EQ(ReadBytes(Plugins(place.relative)), "second version");
    EXPECT_TRUE(GetFileAttributesW(Plugins(place.relative).c_str()) & FILE_ATTRIBUTE_READONLY);
  }
}

TEST_F(ExtractTest, ReadOnlyFileOfAnEarlierInstallIsReplacedWithTheEntrysAttributes) {
  // The fixture's loader has to be read-only to begin with, or the last check would pass without
  // showing anything.
  ASSERT_TRUE(GetFileAttributesW(Plugins(kOldLoader).c_str()) & FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(Extract({File("vorlin_yun_quillo_toolbar.rb", "new loader")}));
  EXPECT_EQ(ReadBytes(Plugins(kOldLoader)), "new loader");
  EXPECT_FALSE(GetFileAttributesW(Plugins(kOldLoader).c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(BothWaysTest, HiddenEntryIsHidden) {
  for (Way way : {Way::kFreshSibling, Way::kFileByFile}) {
    SCOPED_TRACE(WayName(way));
    Begin(way);
    ZipEntry loader = File("vorlin_yun_quillo_toolbar.rb", "h");
    ZipEntry inFolder = File("vorlin_yun_quillo_toolbar/core/hidden.rb", "h");
    // Set on a file at the top and on one in the folder, as the two are written by different
    // routes.
    loader.externalAttributes = inFolder.externalAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(Extract({loader, inFolder}));
    EXPECT_TRUE(GetFileAttributesW(Plugins(kOldLoader).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(GetFileAttributesW(Plugins(L"vorlin_yun_quillo_toolbar\\core\\hidden.rb").c_str()) & FILE_ATTRIBUTE_HIDDEN);
  }
}

TEST_F(BothWaysTest, RepeatedFolderEntriesAreHarmless) {
  for (Way way : {Way::kFreshSibling, Way::kFileByFile}) {
    SCOPED_TRACE(WayName(way));
    Begin(way);
    // Windows ignores case in names, so the upper-case and mixed-case entries mean the same
    // folders. Some come after the file, and meeting the folder again must not fail or empty it.
    ASSERT_TRUE(Extract({Folder("vorlin_yun_quillo_toolbar/"), Folder("vorlin_yun_quillo_toolbar/dir/"),
                         Folder("VORLIN_YUN_QUILLO_TOOLBAR/DIR/"), File("vorlin_yun_quillo_toolbar/dir/x.rb", "x"),
                         Folder("vorlin_yun_quillo_toolbar/dir/"), Folder("Vorlin_Yun_Quillo_Toolbar/")}));
    EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\dir\\x.rb")), "x");
    EXPECT_EQ(ReadBytes(Plugins(kOldCoreFile)), "old core");
  }
}

TEST_F(ExtractTest, PasswordLeavesUnencryptedEntriesAsStored) {
  // A password is given although neither entry is encrypted, one stored and one deflated; it must
  // not be applied to their data.
  ASSERT_TRUE(Extract({File("vorlin_yun_quillo_toolbar.rb", "plain text", false),
                       File("vorlin_yun_quillo_toolbar/packed.rb", Pattern(9000))},
                      {}, "secret"));
  EXPECT_EQ(ReadBytes(Plugins(kOldLoader)), "plain text");
  EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\packed.rb")), Pattern(9000));
}

TEST_F(ExtractTest, TargetMayEndInOneSeparatorOfEitherKind) {
  // The separator doubles as the files' content, so the second round has to write new data and
  // cannot pass on what the first one left.
  for (const std::string& ending : {std::string("\\"), std::string("/")}) {
    ASSERT_TRUE(ExtractBytes(BuildZip({File("vorlin_yun_quillo_toolbar.rb", ending),
                                       File("vorlin_yun_quillo_toolbar/core/x.rb", ending)}),
                             PluginsAnsi() + ending))
        << ending;
    EXPECT_EQ(ReadBytes(Plugins(kOldLoader)), ending);
    EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\core\\x.rb")), ending);
  }
}

// U+4E57 is 0x81 0x5C in code page 936: the folder's name ends in the backslash's byte.
TEST_F(ExtractTest, TargetEndingInADoubleByteCharacterKeepsIt) {
  std::wstring folder = Plugins(L"\u4E57");
  CreateFolders(folder);
  // Confirms the trap is set: the last byte equals a backslash although the path has no separator
  // at its end.
  ASSERT_EQ(Narrow(folder).back(), '\\');
  // Cutting that last byte as if it were a separator would leave half a character and name another
  // folder. The call further down adds a real backslash, and then just that one may go.
  ASSERT_TRUE(ExtractBytes(BuildZip({File("vorlin_yun_quillo_toolbar.rb", "x")}), Narrow(folder)));
  EXPECT_EQ(ReadBytes(folder + L"\\vorlin_yun_quillo_toolbar.rb"), "x");
  ASSERT_TRUE(ExtractBytes(BuildZip({File("vorlin_yun_quillo_toolbar/y.rb", "y")}), Narrow(folder) + "\\"));
  EXPECT_EQ(ReadBytes(folder + L"\\vorlin_yun_quillo_toolbar\\y.rb"), "y");
}

TEST_F(ExtractTest, TargetEndingInTwoBackslashesLosesOnlyOneAndIsNotFound) {
  std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
  EXPECT_FALSE(ExtractBytes(BuildZip({File("vorlin_yun_quillo_toolbar.rb", "x")}), PluginsAnsi() + "\\\\"));
  EXPECT_EQ(TakeSnapshot(plugins_), before);
}

TEST_F(ExtractTest, TargetThatIsMissingOrAFileFails) {
  std::string archive = BuildZip({File("vorlin_yun_quillo_toolbar.rb", "x")});
  EXPECT_FALSE(ExtractBytes(archive, Narrow(root_ + L"\\no such folder")));
  // The failed call must not create the target folder either.
  EXPECT_EQ(GetFileAttributesW((root_ + L"\\no such folder").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(ExtractBytes(archive, Narrow(Plugins(kOtherPlugin))));
  EXPECT_EQ(ReadBytes(Plugins(kOtherPlugin)), "someone else's");
  EXPECT_FALSE(ExtractBytes(archive, ""));
  // No folder can be named "*", but a wildcard search for this path would find the contents of the
  // root folder, so a match is no proof that the target exists.
  EXPECT_FALSE(ExtractBytes(archive, Narrow(root_ + L"\\*")));
}

}  // namespace
}  // namespace ziptest
