// Under the UTF-8 code page the program's narrowing must be a call that Windows accepts; Wine
// accepts any, so the calls go through windows_conversion_rules.h.
#include <windows.h>

#include <gtest/gtest.h>

#include "base/text.h"
#include "utf8/windows_conversion_rules.h"

namespace {

TEST(WindowsConversionRules, RefuseWhatWindowsRefusesForUtf8) {
  // The rows with CP_ACP expect the UTF-8 rules, so they mean nothing under another ANSI page.
  ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
  const wchar_t text[] = L"张三";
  struct Case {
    const char* name;
    UINT codePage;
    DWORD flags;
    // Whether to pass a pointer for each of these arguments; for UTF-8 its mere presence is
    // refused.
    bool defaultChar, usedDefault;
    DWORD error;  // ERROR_SUCCESS: converted
  } cases[] = {
      {"best-fit refusal, the ANSI page", CP_ACP, WC_NO_BEST_FIT_CHARS, false, false, ERROR_INVALID_FLAGS},
      {"best-fit refusal, by number", CP_UTF8, WC_NO_BEST_FIT_CHARS, false, false, ERROR_INVALID_FLAGS},
      {"used-default question", CP_ACP, 0, false, true, ERROR_INVALID_PARAMETER},
      {"default character", CP_UTF8, 0, true, false, ERROR_INVALID_PARAMETER},
      {"invalid characters refused", CP_ACP, WC_ERR_INVALID_CHARS, false, false, ERROR_SUCCESS},
      {"plain", CP_UTF8, 0, false, false, ERROR_SUCCESS},
      {"a legacy page takes both", 936, WC_NO_BEST_FIT_CHARS, true, true, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[16] = {};
    BOOL used = FALSE;
    // Cleared so that an error left by an earlier case cannot pass for this one's.
    SetLastError(ERROR_SUCCESS);
    // Length 2 leaves out the terminator. The result is six bytes in UTF-8 or four in page 936, so
    // the buffer is never the cause of a failure.
    int n = WideCharToMultiByte(c.codePage, c.flags, text, 2, out, sizeof out, c.defaultChar ? "?" : nullptr,
                                c.usedDefault ? &used : nullptr);
    if (c.error == ERROR_SUCCESS) {
      EXPECT_GT(n, 0) << GetLastError();
    } else {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
}

TEST(ToAnsiUnderUtf8, NarrowsAChineseProfilePathWithACallWindowsAccepts) {
  // The counters run for the whole program, other tests included, so only the change since here
  // counts.
  const long calls = utf8test::NarrowingCalls(), refused = utf8test::RefusedNarrowings();
  std::optional<std::string> narrow = base::ToAnsi(L"C:\\users\\张三");
  ASSERT_TRUE(narrow.has_value());
  // The bytes E5 BC A0 and E4 B8 89 are the two characters of the user name.
  EXPECT_EQ(*narrow, "C:\\users\\\xE5\xBC\xA0\xE4\xB8\x89");
  EXPECT_GT(utf8test::NarrowingCalls(), calls) << "the conversion did not go through the checks";
  EXPECT_EQ(utf8test::RefusedNarrowings(), refused);
}

}  // namespace
