// Extracting sound packages: layout, names, times, attributes, sizes, zip64, target forms.
#include <gtest/gtest.h>
#include <windows.h>

#include "install/extract_fixture.h"
#include "install/archive/package_extract.h"
#include "base/text.h"

namespace ziptest {
namespace {

// An explicit folder entry: no data, stored, with the directory bit in its attributes. The name is
// taken as given, so callers add the trailing slash themselves.
ZipEntry Folder(const std::string& name) {
  ZipEntry entry;
  entry.name = name;
  entry.deflate = false;
  entry.externalAttributes = FILE_ATTRIBUTE_DIRECTORY;
  return entry;
}

bool IsFolder(const std::wstring& path) {
  // On failure the call returns INVALID_FILE_ATTRIBUTES, which has every bit set, the directory
  // bit among them. Without the comparison a missing path would pass for a folder.
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The same size gives the same bytes on each call, so a test can call it again for the expected
// data instead of keeping a copy. Bytes 0 to 999 cycle through 'a' to 'g', 1000 to 1999 are noise,
// 2000 to 2999 letters again.
std::string Pattern(size_t size) {
  std::string data(size, '\0');
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    // Steps on every byte, also in the letter runs; the unsigned 32-bit product wraps by
    // definition, so the sequence is repeatable.
    state = state * 1103515245 + 12345;
    // Runs and noise, so that deflate has something to find and something it cannot shrink.
    data[i] = (i / 1000) % 2 ? static_cast<char>(state >> 24) : static_cast<char>('a' + i % 7);
  }
  return data;
}

// The tests below rest on this environment: the double-byte names need code page 936, and the
// expected file times need the fixed offset. Bias is UTC minus local time in minutes, so eight
// hours east is -480.
TEST(ExtractEnvironment, RunsInCodePage936EightHoursEastOfUtc) {
  ASSERT_EQ(GetACP(), 936u);
  TIME_ZONE_INFORMATION zone{};
  GetTimeZoneInformation(&zone);
  ASSERT_EQ(zone.Bias, -480);  // so a missing local-to-UTC step shows as eight hours
}

TEST_F(ExtractTest, EmptyArchiveSucceedsAndChangesNothing) {
  std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
  EXPECT_TRUE(Extract({}));
  ZipOptions commented;
  // An archive comment follows the end record, so the record is no longer the last thing in the
  // file and has to be searched for.
  commented.comment = "no entries";
  EXPECT_TRUE(Extract({}, commented));
  EXPECT_EQ(TakeSnapshot(plugins_), before);
}

TEST_F(ExtractTest, ErrorPageInsteadOfAPackageFails) {
  ExpectRefusedUnchangedBytes("<html><head><title>404 Not Found</title></head><body>Not Found</body></html>\r\n");
}

TEST_F(ExtractTest, MissingPackageFails) {
  std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
  // The target is the valid Plugins folder, so the absent package is the one reason left to fail.
  EXPECT_FALSE(ExtractZipPackage(Narrow(root_ + L"\\nothing.tmp"), PluginsAnsi(), nullptr));
  EXPECT_EQ(TakeSnapshot(plugins_), before);
}

TEST_F(ExtractTest, PluginLayoutIsWrittenWithEachEntrysTime) {
  ZipEntry folder = Folder("vorlin_yun_quillo_toolbar/");
  ZipEntry core = File("vorlin_yun_quillo_toolbar/core/x.rb", "module X; end\n");
  // Zip's DOS times count seconds in steps of two, so the tests use even seconds, which come back
  // exactly.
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
  // 05:06:08 on 4 March less eight hours is 21:06:08 on 3 March, so the conversion has to carry
  // into the date too.
  EXPECT_EQ(LastWriteOf(Plugins(kOldLoader)), Ticks(UtcFileTime(2021, 3, 3, 21, 6, 8)));
  // What the package does not name stays.
  EXPECT_EQ(ReadBytes(Plugins(kOldCoreFile)), "old core");
  EXPECT_EQ(ReadBytes(Plugins(kOtherPlugin)), "someone else's");
}

TEST_F(ExtractTest, FileWithoutFolderEntriesGetsItsFolders) {
  ASSERT_TRUE(Extract({File("deep/er/still/x.rb", "x")}));
  EXPECT_TRUE(IsFolder(Plugins(L"deep\\er\\still")));
  EXPECT_EQ(ReadBytes(Plugins(L"deep\\er\\still\\x.rb")), "x");
}

TEST_F(ExtractTest, TrailingDotsAndSpacesAreDroppedAsWindowsDoes) {
  // Each part of the path is trimmed, not just the end of the whole name: "dir /y.rb " loses the
  // space after the folder and the one after the file.
  ASSERT_TRUE(Extract({File("x.rb.", "x"), File("dir /y.rb ", "y")}));
  EXPECT_EQ(ReadBytes(Plugins(L"x.rb")), "x");
  EXPECT_EQ(ReadBytes(Plugins(L"dir\\y.rb")), "y");
}

TEST_F(ExtractTest, DataOfEverySizeArrivesWholeStoredAndDeflated) {
  for (bool deflate : {false, true}) {
    // The sizes sit on and either side of 8192, and 3 * 8192 + 5 = 24581 leaves a short tail. All
    // passes write the same file, so the deflated round starts with 0 bytes over the 300000 left
    // by the stored round, and any old data left behind would show.
    for (size_t size : {size_t{0}, size_t{1}, size_t{8191}, size_t{8192}, size_t{8193}, size_t{3 * 8192 + 5},
                        size_t{300000}}) {
      std::string data = Pattern(size);
      ASSERT_TRUE(Extract({File("sized.bin", data, deflate)})) << size << (deflate ? " deflated" : " stored");
      EXPECT_EQ(ReadBytes(Plugins(L"sized.bin")), data) << size << (deflate ? " deflated" : " stored");
    }
  }
}

TEST_F(ExtractTest, Zip64EntriesAndEndRecordsAreRead) {
  ZipEntry big = File("vorlin_yun_quillo_toolbar/core/zip64.rb", Pattern(20000));
  // Neither entry is large enough to need zip64; the flags force its records, once on a deflated
  // and once on a stored entry.
  big.zip64 = true;
  ZipEntry plain = File("plain.rb", "plain", false);
  plain.zip64 = true;
  ZipOptions options;
  options.zip64EndRecords = true;
  ASSERT_TRUE(Extract({big, plain}, options));
  EXPECT_EQ(ReadBytes(Plugins(L"vorlin_yun_quillo_toolbar\\core\\zip64.rb")), big.data);
  EXPECT_EQ(ReadBytes(Plugins(L"plain.rb")), "plain");
}

TEST_F(ExtractTest, ChineseNamesAreWrittenInTheCodePage) {
  // The same kind of name in both encodings: UTF-8 bytes marked by the flag, and unmarked bytes in
  // the code page.
  ZipEntry flagged = File(Utf8(L"插件/工具栏.rb"), "utf-8 name");
  flagged.utf8 = true;
  ZipEntry plain = File(Narrow(L"说明.txt"), "code-page name");
  ASSERT_TRUE(Extract({flagged, plain}));
  EXPECT_EQ(ReadBytes(Plugins(L"插件\\工具栏.rb")), "utf-8 name");
  EXPECT_EQ(ReadBytes(Plugins(L"说明.txt")), "code-page name");
}

TEST_F(ExtractTest, DoubleByteCharacterEndingInBackslashByteStaysOneName) {
  const std::string bytes = "\x81\x5c";
  wchar_t character = 0;
  // MB_ERR_INVALID_CHARS makes the call return 0 for an invalid pair instead of substituting a
  // character, so the result 1 proves that the two bytes are one character.
  ASSERT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), 2, &character, 1), 1);
  ZipEntry flagged = File(Utf8(std::wstring(1, character) + L"1.rb"), "one");
  flagged.utf8 = true;
  // Joined at run time: inside one literal the hex escape would take the 2 as a further digit.
  ZipEntry plain = File(bytes + "2.rb", "two");
  ASSERT_TRUE(Extract({flagged, plain}));

  std::vector<SnapshotItem> items = TakeSnapshot(plugins_);
  // Looks in the folder's listing, whose paths are relative to the Plugins folder, so it sees the
  // names as they were really made.
  auto has = [&](const std::wstring& path) {
    for (const SnapshotItem& item : items)
      if (item.path == path) return true;
    return false;
  };
  EXPECT_TRUE(has(std::wstring(1, character) + L"1.rb"));
  EXPECT_TRUE(has(std::wstring(1, character) + L"2.rb"));
  EXPECT_EQ(ReadBytes(Plugins(std::wstring(1, character) + L"2.rb")), "two");
  // Split at the byte, the name would have made a folder of a lone lead byte.
  EXPECT_EQ(items.size(), 7u);
}

TEST_F(ExtractTest, ReadOnlyEntryEndsReadOnlyAndALaterInstallReplacesIt) {
  ZipEntry entry = File("locked_down.rb", Pattern(20000));
  entry.externalAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(Extract({entry}));
  EXPECT_EQ(ReadBytes(Plugins(L"locked_down.rb")), entry.data);
  EXPECT_TRUE(GetFileAttributesW(Plugins(L"locked_down.rb").c_str()) & FILE_ATTRIBUTE_READONLY);

  // Windows refuses to open a read-only file for writing, so the second install has to get past
  // the attribute that the first one set. The data also shrinks from 20000 bytes to 14, so a
  // leftover tail would fail the comparison.
  entry.data = "second version";
  ASSERT_TRUE(Extract({entry}));
  EXPECT_EQ(ReadBytes(Plugins(L"locked_down.rb")), "second version");
  EXPECT_TRUE(GetFileAttributesW(Plugins(L"locked_down.rb").c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(ExtractTest, ReadOnlyFileOfAnEarlierInstallIsReplacedWithTheEntrysAttributes) {
  // Checks the precondition: if the fixture's loader were not read-only, the rest would prove
  // nothing about replacing such a file.
  ASSERT_TRUE(GetFileAttributesW(Plugins(kOldLoader).c_str()) & FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(Extract({File("vorlin_yun_quillo_toolbar.rb", "new loader")}));
  EXPECT_EQ(ReadBytes(Plugins(kOldLoader)), "new loader");
  EXPECT_FALSE(GetFileAttributesW(Plugins(kOldLoader).c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(ExtractTest, HiddenEntryIsHidden) {
  ZipEntry entry = File("hidden.rb", "h");
  entry.externalAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(Extract({entry}));
  EXPECT_TRUE(GetFileAttributesW(Plugins(L"hidden.rb").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(ExtractTest, RepeatedFolderEntriesAreHarmless) {
  // "DIR/" is the same folder as "dir/" under Windows' case-insensitive names. The last repeat
  // comes after the file, so it must leave the folder's contents alone.
  ASSERT_TRUE(Extract({Folder("dir/"), Folder("DIR/"), File("dir/x.rb", "x"), Folder("dir/")}));
  EXPECT_EQ(ReadBytes(Plugins(L"dir\\x.rb")), "x");
}

TEST_F(ExtractTest, PasswordLeavesUnencryptedEntriesAsStored) {
  ASSERT_TRUE(Extract({File("plain.rb", "plain text", false), File("packed.rb", Pattern(9000))}, {}, "secret"));
  EXPECT_EQ(ReadBytes(Plugins(L"plain.rb")), "plain text");
  EXPECT_EQ(ReadBytes(Plugins(L"packed.rb")), Pattern(9000));
}

TEST_F(ExtractTest, TargetMayEndInOneSeparatorOfEitherKind) {
  // The ending doubles as the file's data, so the second pass cannot succeed on the x.rb that the
  // first one left.
  for (const std::string& ending : {std::string("\\"), std::string("/")}) {
    ASSERT_TRUE(ExtractBytes(BuildZip({File("x.rb", ending)}), PluginsAnsi() + ending)) << ending;
    EXPECT_EQ(ReadBytes(Plugins(L"x.rb")), ending);
  }
}

// U+4E57 is 0x81 0x5C in code page 936: the folder's name ends in the backslash's byte.
TEST_F(ExtractTest, TargetEndingInADoubleByteCharacterKeepsIt) {
  std::wstring folder = Plugins(L"\u4E57");
  CreateFolders(folder);
  // Makes sure the trap is there: trimming by bytes would cut this character in half.
  ASSERT_EQ(Narrow(folder).back(), '\\');
  ASSERT_TRUE(ExtractBytes(BuildZip({File("x.rb", "x")}), Narrow(folder)));
  EXPECT_EQ(ReadBytes(folder + L"\\x.rb"), "x");
  // The target now ends in 0x81 0x5C 0x5C: the last byte is a separator to drop, the one before it
  // belongs to the character.
  ASSERT_TRUE(ExtractBytes(BuildZip({File("y.rb", "y")}), Narrow(folder) + "\\"));
  EXPECT_EQ(ReadBytes(folder + L"\\y.rb"), "y");
}

TEST_F(ExtractTest, TargetEndingInTwoBackslashesLosesOnlyOneAndIsNotFound) {
  std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
  EXPECT_FALSE(ExtractBytes(BuildZip({File("x.rb", "x")}), PluginsAnsi() + "\\\\"));
  EXPECT_EQ(TakeSnapshot(plugins_), before);
}

TEST_F(ExtractTest, TargetThatIsMissingOrAFileFails) {
  std::string archive = BuildZip({File("x.rb", "x")});
  // The next line checks that a missing target is not created on the way to failing.
  EXPECT_FALSE(ExtractBytes(archive, Narrow(root_ + L"\\no such folder")));
  EXPECT_EQ(GetFileAttributesW((root_ + L"\\no such folder").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(ExtractBytes(archive, Narrow(Plugins(kOtherPlugin))));
  EXPECT_EQ(ReadBytes(Plugins(kOtherPlugin)), "someone else's");
  EXPECT_FALSE(ExtractBytes(archive, ""));
  // A wildcard would find a match in FindFirstFileW, so an existence check built on that call
  // alone would accept it.
  EXPECT_FALSE(ExtractBytes(archive, Narrow(root_ + L"\\*")));
}

}  // namespace
}  // namespace ziptest
