// Under code page 65001 a name without the UTF-8 flag is decoded as UTF-8 all the same: the
// encodings the flagged names must not get through must not get through without the flag either.
#include <gtest/gtest.h>

#include "install/archive/entry_name.h"
#include "install/zip_builder.h"

namespace {

TEST(UnflaggedNameUnderUtf8, RefusesWhatIsNoValidUtf8) {
  const struct {
    const char* name;
    std::string raw;
  } cases[] = {
      {"overlong solidus", "\xc0\xaf" "evil.rb"},
      {"overlong dot dot", "\xc0\xae\xc0\xae/evil.rb"},
      {"encoded high surrogate", "\xed\xa0\x80.rb"},
      {"encoded low surrogate", "a\xed\xbf\xbf"},
      {"936 double byte with backslash byte", "\x81\x5c.rb"},
      {"cut-off sequence", "x\xe5\xbc"},
  };
  for (const auto& c : cases) EXPECT_FALSE(CheckedEntryPath(c.raw, false)) << c.name;
}

TEST(UnflaggedNameUnderUtf8, TakesUtf8BytesAsTheyAre) {
  const std::string folder = ziptest::Utf8(L"插件"), file = ziptest::Utf8(L"工具栏\U0001F600.rb");
  for (bool flag : {false, true}) {
    std::optional<EntryPath> path = CheckedEntryPath(folder + "/" + file, flag);
    ASSERT_TRUE(path) << flag;
    EXPECT_EQ(path->parts, (std::vector<std::string>{folder, file})) << flag;
    EXPECT_EQ(path->wideParts, (std::vector<std::wstring>{L"插件", L"工具栏\U0001F600.rb"})) << flag;
  }
}

}  // namespace
