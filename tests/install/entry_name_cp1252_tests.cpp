// Entry names in code page 1252, where best-fit mapping would turn fullwidth forms into
// separators and dots, and superscript digits make device names.
#include <gtest/gtest.h>
#include <windows.h>

#include "install/archive/entry_name.h"
#include "install/extract_fixture.h"
#include "install/name_cases.h"

namespace ziptest {
namespace {

// The byte values and refusals expected below hold only under this code page, so a failure here
// explains failures in the other tests.
TEST(EntryName1252Environment, RunsInCodePage1252) { ASSERT_EQ(GetACP(), 1252u); }

TEST(CheckedEntryPath1252, RefusesWhatBestFitWouldTurnIntoPathSyntax) {
  // Best-fit would make the first name "a/../evil.rb"; the last has no characters in code page
  // 1252 at all.
  for (const std::wstring& name : {std::wstring(L"a\uFF0F..\uFF0Fevil.rb"), std::wstring(L"\uFF3Cevil.rb"),
                                   std::wstring(L"\uFF0E\uFF0E/evil.rb"), std::wstring(L"c\uFF1Aevil.rb"),
                                   std::wstring(L"插件.rb")}) {
    EXPECT_FALSE(CheckedEntryPath(Utf8(name), true)) << Utf8(name);
  }
}

TEST(CheckedEntryPath1252, RefusesSuperscriptDeviceNames) {
  // The superscripts exist in this code page as bytes B9, B2 and B3, so conversion alone would let
  // these names through.
  for (const std::wstring& name : {std::wstring(L"COM\u00B9"), std::wstring(L"com\u00B2.rb"),
                                   std::wstring(L"LPT\u00B3.txt"), std::wstring(L"a/lpt\u00B9/b.rb")}) {
    EXPECT_FALSE(CheckedEntryPath(Utf8(name), true)) << Utf8(name);
  }
  // The extra x means the stem is no longer a device name.
  std::optional<EntryPath> lookalike = CheckedEntryPath(Utf8(L"COM\u00B9x.rb"), true);
  ASSERT_TRUE(lookalike);
  EXPECT_EQ(lookalike->parts, (std::vector<std::string>{"COM\xB9x.rb"}));
}

TEST(CheckedEntryPath1252, TakesLatinNamesInTheCodePage) {
  std::optional<EntryPath> flagged = CheckedEntryPath(Utf8(L"caf\u00E9/na\u00EFve.rb"), true);
  ASSERT_TRUE(flagged);
  EXPECT_EQ(flagged->parts, (std::vector<std::string>{"caf\xE9", "na\xEFve.rb"}));
  // Unflagged bytes are expected back as they stand: E9 here equals the flagged name's C3 A9 after
  // conversion.
  std::optional<EntryPath> plain = CheckedEntryPath("caf\xE9/na\xEFve.rb", false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->parts, flagged->parts);
}

TEST(CheckedEntryPath1252, RefusesTheNamesRefusedEverywhere) {
  for (const NameCase& name : RefusedNames()) EXPECT_FALSE(CheckedEntryPath(name.raw, name.utf8)) << name.label;
}

TEST_F(ExtractTest, FullwidthSolidusNameWritesNothingInCodePage1252) {
  ZipEntry entry;
  // With real slashes this would climb two levels, out of the toolbar folder and its parent.
  entry.name = Utf8(L"vorlin_yun_quillo_toolbar\uFF0F..\uFF0F..\uFF0Fevil.rb");
  entry.data = "evil";
  entry.utf8 = true;
  // Valid entries come first, so one bad name must refuse the whole package.
  std::vector<ZipEntry> entries = GoodEntries();
  entries.push_back(entry);
  ExpectRefusedUnchanged(entries);
}

}  // namespace
}  // namespace ziptest
