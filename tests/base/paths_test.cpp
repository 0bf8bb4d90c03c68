#include "base/paths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Code page 936: 0x81 0x5C is one character whose second byte is the backslash's.
const struct {
  const char* path;
  bool endsWithSeparator;
  // A byte offset: in the sixth case the character fills bytes 5 and 6, so the real backslash is
  // at 7.
  size_t lastBackslash;
} kCases[] = {
    {"", false, std::string::npos},
    {"C:\\P\\Plugins", false, 4},
    {"C:\\P\\Plugins\\", true, 12},
    {"C:\\P\\Plugins/", true, 4},
    {"C:\\P\\\x81\x5c", false, 4},
    {"C:\\P\\\x81\x5c\\", true, 7},
    {"\x81\x5c", false, std::string::npos},
};

TEST(CodePagePaths, SeparatorsAreFoundByCharacters) {
  ASSERT_EQ(GetACP(), 936u);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(base::EndsWithSeparator(c.path), c.endsWithSeparator);
    EXPECT_EQ(base::LastBackslash(c.path), c.lastBackslash);
  }
}

// Where Windows takes a plain path no more, the long form; below that the path is the one the
// program always handed over.
TEST(LongPathForm, PrefixesOnlyPathsPastWhatAPlainPathReaches) {
  const std::wstring deep = L"C:\\users\\ann\\" + std::wstring(250, L'd');
  const std::wstring justShort = L"C:\\" + std::wstring(base::kPlainPathLimit - 4, L's');
  ASSERT_EQ(justShort.size(), base::kPlainPathLimit - 1);
  struct Case {
    std::wstring path;
    std::wstring form;
  } cases[] = {
      {L"C:\\users\\Zo\u00EB\\Temp\\x.tmp", L"C:\\users\\Zo\u00EB\\Temp\\x.tmp"},
      {justShort, justShort},
      {justShort + L"s", L"\\\\?\\" + justShort + L"s"},
      {deep, L"\\\\?\\" + deep},
      // Made full first: the prefixed form takes "..", "." and "/" literally.
      {L"C:\\users\\ann\\x\\..\\.\\" + std::wstring(250, L'd'), L"\\\\?\\" + deep},
      {L"C:/users/ann/" + std::wstring(250, L'd'), L"\\\\?\\" + deep},
      {L"\\\\server\\share\\" + std::wstring(250, L'u'), L"\\\\?\\UNC\\server\\share\\" + std::wstring(250, L'u')},
      {L"\\\\?\\" + deep, L"\\\\?\\" + deep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path.size() << " units: " << std::string(c.path.begin(), c.path.begin() + 12));
    EXPECT_EQ(base::LongPathForm(c.path), c.form);
  }
}

}  // namespace
