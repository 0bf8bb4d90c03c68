#pragma once
// Text conversions between the program's UTF-16 and the process's ANSI code page, and the few
// tests and foldings that text needs.
#include <optional>
#include <string>

namespace base {

// UTF-16 to the ANSI code page without best-fit mapping; nothing when a character has no form
// there (a path that cannot be written in the code page cannot be found through it).
std::optional<std::string> ToAnsi(const std::wstring& text);
// UTF-16 to the ANSI code page, characters without a form becoming the code page's default.
std::string ToAnsiLossy(const std::wstring& text);
std::wstring FromAnsi(const std::string& text);
std::wstring FromUtf8(const std::string& text);

// How ToAnsi asks WideCharToMultiByte for a strict conversion into a code page. UTF-8 (65001)
// refuses the best-fit flag and the used-default question (Windows fails the call; Wine lets
// it pass), but has a form for every character and fails on an unpaired surrogate when asked.
struct NarrowingFlags {
  unsigned long flags = 0;
  bool asksUsedDefault = false;
};
NarrowingFlags NarrowingFlagsFor(unsigned codePage);

// True when the process's ANSI code page is UTF-8 (the system-wide option, or a manifest).
bool AnsiIsUtf8();

// Whether any UTF-16 code unit is above 128.
bool HasNonAsciiChar(const std::wstring& text);
// The text in upper case as the file system compares names (CharUpperBuff): the program's one
// rule for names that differ only in case.
std::wstring FoldedCase(std::wstring text);
// Whether the two texts, or the text's beginning and prefix, are the same under FoldedCase.
bool SameIgnoringCase(const std::wstring& a, const std::wstring& b);
bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix);

}  // namespace base
