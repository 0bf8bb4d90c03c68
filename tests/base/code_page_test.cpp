// Conversions into and out of the ANSI code page. The same source runs under code page 936 and,
// in the UTF-8 build, under 65001; the expected bytes are those of the page the run has.
#include <windows.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "base/environment.h"
#include "base/text.h"

namespace {

// Wine converts whatever flags it is given, so only the flags themselves show what Windows
// would refuse.
TEST(NarrowingFlags, BestFitRefusalForLegacyPagesAndNothingUtf8Refuses) {
  struct Case {
    unsigned codePage;
    unsigned long flags;
    bool asksUsedDefault;
  };
  const Case cases[] = {
      {936, WC_NO_BEST_FIT_CHARS, true},  {950, WC_NO_BEST_FIT_CHARS, true},  {932, WC_NO_BEST_FIT_CHARS, true},
      {949, WC_NO_BEST_FIT_CHARS, true},  {1252, WC_NO_BEST_FIT_CHARS, true}, {1250, WC_NO_BEST_FIT_CHARS, true},
      {874, WC_NO_BEST_FIT_CHARS, true},  {CP_UTF8, WC_ERR_INVALID_CHARS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage);
    base::NarrowingFlags how = base::NarrowingFlagsFor(c.codePage);
    EXPECT_EQ(how.flags, c.flags);
    EXPECT_EQ(how.asksUsedDefault, c.asksUsedDefault);
  }
}

struct Narrowing {
  const char* name;
  std::wstring text;
  const char* in936;  // nullptr: refused
  const char* inUtf8;
};

const Narrowing kNarrowings[] = {
    {"Chinese user name", L"C:\\users\\张三", "C:\\users\\\xD5\xC5\xC8\xFD", "C:\\users\\\xE5\xBC\xA0\xE4\xB8\x89"},
    {"fullwidth solidus is no separator", L"a\uFF0Fb", "a\xA3\xAF" "b", "a\xEF\xBC\x8F" "b"},
    {"Thai has no form in 936", L"SketchUp \u0E01", nullptr, "SketchUp \xE0\xB8\x81"},
    {"a character beyond the first plane", L"x\U0001F600", nullptr, "x\xF0\x9F\x98\x80"},
    {"unpaired high surrogate", std::wstring(L"a") + wchar_t(0xD800) + L"b", nullptr, nullptr},
    {"unpaired low surrogate at the end", std::wstring(L"ab") + wchar_t(0xDC00), nullptr, nullptr},
};

const char* Expected(const Narrowing& c) { return GetACP() == CP_UTF8 ? c.inUtf8 : c.in936; }

TEST(ToAnsi, HoldsWhatThePageHoldsAndRefusesTheRest) {
  ASSERT_TRUE(GetACP() == 936 || GetACP() == CP_UTF8) << GetACP();
  for (const Narrowing& c : kNarrowings) {
    SCOPED_TRACE(c.name);
    std::optional<std::string> narrow = base::ToAnsi(c.text);
    if (!Expected(c)) {
      EXPECT_FALSE(narrow.has_value());
      continue;
    }
    ASSERT_TRUE(narrow.has_value());
    EXPECT_EQ(*narrow, Expected(c));
    EXPECT_EQ(base::FromAnsi(*narrow), c.text);
  }
}

// The environment holds UTF-16: every value comes back whole, also one the code page cannot hold
// (whose 8-bit form Wine gives with "?" in place of the character), and one past MAX_PATH.
TEST(ReadEnvironmentVariable, ReadsTheValueAsTheSystemHoldsIt) {
  const std::wstring values[] = {
      L"C:\\users\\张三",          L"C:\\users\\Zo\u00EB\\AppData\\Roaming", L"C:\\users\\\u0141ukasz",
      L"C:\\users\\\uAE40\uBBFC\uC218", L"C:\\users\\\U00020000",                  L"C:\\users\\x\U0001F600",
      L"C:\\deep\\" + std::wstring(1000, L'd'),
  };
  for (const std::wstring& value : values) {
    SCOPED_TRACE(testing::Message() << value.size() << " units, last " << int(value.back()));
    ASSERT_TRUE(SetEnvironmentVariableW(L"VQ_CODE_PAGE_TEST", value.c_str()));
    EXPECT_EQ(base::ReadEnvironmentVariable(L"VQ_CODE_PAGE_TEST"), value);
  }
  SetEnvironmentVariableW(L"VQ_CODE_PAGE_TEST", nullptr);
  EXPECT_EQ(base::ReadEnvironmentVariable(L"VQ_CODE_PAGE_TEST"), L"");
}

}  // namespace

namespace {

// The one rule by which the program takes two names for the same one: what a case-blind file
// system would, letters outside ASCII included, and nothing else (no width or accent folding).
TEST(SameIgnoringCase, NamesThatDifferOnlyInCaseAndNoOthers) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  };
  const Case cases[] = {
      {L"Plugins\\Vorlin.RB", L"plugins\\vorlin.rb", true},
      {L"ÉTÉ", L"été", true},
      {L"ΣΚΕΤΣ", L"σκετσ", true},
      {L"草图大师", L"草图大师", true},
      {L"", L"", true},
      {L"e", L"é", false},
      {L"A", L"Ａ", false},  // a full-width letter is another character
      {L"plugin", L"plugins", false},
      {L"plugins", L"plugin", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.a)) << " / "
                                    << testing::PrintToString(std::wstring(c.b)));
    EXPECT_EQ(base::SameIgnoringCase(c.a, c.b), c.same);
    EXPECT_EQ(base::SameIgnoringCase(c.b, c.a), c.same);
  }
  EXPECT_TRUE(base::StartsWithIgnoringCase(L"C:\\Users\\ZS\\Plugins\\x.rb", L"c:\\users\\zs\\plugins\\"));
  EXPECT_TRUE(base::StartsWithIgnoringCase(L"Plugins", L""));
  EXPECT_FALSE(base::StartsWithIgnoringCase(L"Plugins2\\x.rb", L"Plugins\\"));
  EXPECT_FALSE(base::StartsWithIgnoringCase(L"Plug", L"Plugins"));
}

}  // namespace
