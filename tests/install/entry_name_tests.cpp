// Stored entry names against the paths they may become, in code page 936.
#include <gtest/gtest.h>
#include <windows.h>

#include "install/archive/entry_name.h"
#include "install/name_cases.h"
#include "install/zip_builder.h"
#include "base/text.h"

namespace {

using ziptest::NameCase;
using ziptest::Utf8;

// The result is unwrapped without a check, so callers pass text that code page 936 can hold.
std::string Ansi(const std::wstring& text) { return base::ToAnsi(text).value(); }
// The bytes expected further down hold only under this code page. An ASSERT ends just its own
// test, so under another code page the remaining tests still run and may fail for that reason
// alone.
TEST(EntryNameEnvironment, RunsInCodePage936) { ASSERT_EQ(GetACP(), 936u); }

struct Accepted {
  std::string raw;
  bool utf8;
  std::vector<std::string> parts;
  // True when the raw name ends in a separator of either kind. That separator adds no empty last
  // part: "dir\\sub\\" gives {"dir", "sub"} and true.
  bool isFolder;
};

TEST(CheckedEntryPath, AcceptsPlainNamesAsTheFileSystemWillStoreThem) {
  const std::vector<Accepted> cases = {
      {"vorlin_yun_quillo_toolbar.rb", false, {"vorlin_yun_quillo_toolbar.rb"}, false},
      {"vorlin_yun_quillo_toolbar/", false, {"vorlin_yun_quillo_toolbar"}, true},
      {"dir/sub/x.rb", false, {"dir", "sub", "x.rb"}, false},
      {"dir\\sub\\", false, {"dir", "sub"}, true},
      {"mixed/sep\\x.rb", false, {"mixed", "sep", "x.rb"}, false},
      // Windows drops trailing dots and spaces; the checked path already has them dropped.
      {"x.rb.", false, {"x.rb"}, false},
      {"y.rb ", false, {"y.rb"}, false},
      {"a. /b.rb", false, {"a", "b.rb"}, false},
      {"..a/.hidden", false, {"..a", ".hidden"}, false},
      {" lead.rb", false, {" lead.rb"}, false},
      // Near the device names, but not one.
      {"con_x.rb", false, {"con_x.rb"}, false},
      {"console.rb", false, {"console.rb"}, false},
      {"com10.rb", false, {"com10.rb"}, false},
      {"COM.rb", false, {"COM.rb"}, false},
      {"lpt/nul_/auxiliary", false, {"lpt", "nul_", "auxiliary"}, false},
      {"x.con", false, {"x.con"}, false},
  };
  for (const Accepted& c : cases) {
    std::optional<EntryPath> path = CheckedEntryPath(c.raw, c.utf8);
    // The checks below dereference the optional, so a refused name must end the test here; the
    // streamed raw name tells which case it was.
    ASSERT_TRUE(path) << c.raw;
    EXPECT_EQ(path->parts, c.parts) << c.raw;
    EXPECT_EQ(path->isFolder, c.isFolder) << c.raw;
    // The two lists run in parallel: an index names the same part in both.
    EXPECT_EQ(path->parts.size(), path->wideParts.size()) << c.raw;
  }
}

TEST(CheckedEntryPath, JoinsPartsWithBackslashes) {
  std::optional<EntryPath> path = CheckedEntryPath("a/b/c.rb", false);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->Joined(), "a\\b\\c.rb");
  EXPECT_EQ(path->WideJoined(), L"a\\b\\c.rb");
}

TEST(CheckedEntryPath, ConvertsUtf8NamesToTheCodePageAndTakesOtherNamesByteForByte) {
  const std::wstring folder = L"插件", file = L"工具栏.rb";
  std::optional<EntryPath> fromUtf8 = CheckedEntryPath(Utf8(folder + L"/" + file), true);
  ASSERT_TRUE(fromUtf8);
  // Parts are in the code page whatever encoding the entry used, while wideParts keeps the UTF-16
  // form.
  EXPECT_EQ(fromUtf8->parts, (std::vector<std::string>{Ansi(folder), Ansi(file)}));
  EXPECT_EQ(fromUtf8->wideParts, (std::vector<std::wstring>{folder, file}));

  std::optional<EntryPath> fromAnsi = CheckedEntryPath(Ansi(folder) + "/" + Ansi(file), false);
  ASSERT_TRUE(fromAnsi);
  EXPECT_EQ(fromAnsi->parts, fromUtf8->parts);

  // The same bytes read as UTF-8 are not valid UTF-8.
  EXPECT_FALSE(CheckedEntryPath(Ansi(folder + L"/" + file), true));
}

// In code page 936 the second byte of a character may be 0x5C, the backslash's byte.
TEST(CheckedEntryPath, KeepsADoubleByteCharacterWhoseSecondByteIsABackslash) {
  const std::string bytes = "\x81\x5c";
  wchar_t character = 0;
  // Proves that the two bytes are one character in 936, and fetches its UTF-16 form for the UTF-8
  // case below. The flag makes an invalid pair fail instead of being replaced.
  ASSERT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), 2, &character, 1), 1);

  std::optional<EntryPath> raw = CheckedEntryPath(bytes + ".rb", false);
  ASSERT_TRUE(raw);
  // A split that looked at single bytes would cut at 0x5C and give "\x81" and ".rb".
  EXPECT_EQ(raw->parts, (std::vector<std::string>{bytes + ".rb"}));
  EXPECT_FALSE(raw->isFolder);

  // The UTF-8 form has no 0x5C byte; it appears only on conversion to the code page, so the
  // converted name must not be split there either.
  std::optional<EntryPath> utf8 = CheckedEntryPath(Utf8(std::wstring(1, character) + L".rb"), true);
  ASSERT_TRUE(utf8);
  EXPECT_EQ(utf8->parts, raw->parts);

  // Ending in that character is no folder entry, and a real separator after it still splits.
  std::optional<EntryPath> folder = CheckedEntryPath("x" + bytes, false);
  ASSERT_TRUE(folder);
  EXPECT_FALSE(folder->isFolder);
  EXPECT_EQ(folder->parts, (std::vector<std::string>{"x" + bytes}));
  std::optional<EntryPath> two = CheckedEntryPath(bytes + "/y.rb", false);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->parts, (std::vector<std::string>{bytes, "y.rb"}));
}

TEST(CheckedEntryPath, AcceptsFullwidthFormsThatCodePage936Holds) {
  // U+FF0F and U+FF0E are characters of their own in 936, not "/" and ".".
  std::optional<EntryPath> path = CheckedEntryPath(Utf8(L"a\uFF0Fb\uFF0E\uFF0E.rb"), true);
  ASSERT_TRUE(path);
  // Folding U+FF0F to "/" would give two parts here.
  EXPECT_EQ(path->parts.size(), 1u);
  EXPECT_EQ(path->wideParts[0], L"a\uFF0Fb\uFF0E\uFF0E.rb");
}

TEST(CheckedEntryPath, TakesNamesUpTo512BytesAndRefusesLongerOnes) {
  // The loop stops at 510 bytes, 255 times "a/", and "xy" brings the name to exactly 512. With
  // parts this short, only the total length can be what refuses the 513-byte name at the end.
  std::string name;
  while (name.size() < kMaxEntryNameBytes - 2) name += "a/";
  name += "xy";
  ASSERT_EQ(name.size(), 512u);
  std::optional<EntryPath> path = CheckedEntryPath(name, false);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->parts.back(), "xy");
  EXPECT_FALSE(CheckedEntryPath(name + "z", false));
}

// Empty, because it only carries the parameter; both instantiations below run the same test body
// over their own list.
class RefusedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(RefusedName, IsRefused) {
  EXPECT_FALSE(CheckedEntryPath(GetParam().raw, GetParam().utf8));
}

// The prefix keeps the two lists apart in test names, and the label function must give a distinct
// label for each case within a list.
INSTANTIATE_TEST_SUITE_P(AnyCodePage, RefusedName, ::testing::ValuesIn(ziptest::RefusedNames()),
                         [](const auto& info) { return ziptest::NameCaseLabel(info.param); });
INSTANTIATE_TEST_SUITE_P(CodePage936, RefusedName, ::testing::ValuesIn(ziptest::RefusedNamesIn936()),
                         [](const auto& info) { return ziptest::NameCaseLabel(info.param); });

}  // namespace
