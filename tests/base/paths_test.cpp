/*
 * Runs a table of byte paths through EndsWithSeparator and LastBackslash to check that the second
 * byte of a double-byte character is never taken for a separator.
 */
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

}  // namespace
