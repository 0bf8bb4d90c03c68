/*
 * Converts between UTF-16 and byte strings with paired calls, the first measuring the result and
 * the second filling it. ToAnsi is strict and returns nothing on a loss, while ToAnsiLossy and the
 * widening functions return what the system produces. The case-insensitive tests both rest on
 * FoldedCase, so they agree on which names are the same.
 */
#include "base/text.h"

#include <windows.h>

namespace base {

NarrowingFlags NarrowingFlagsFor(unsigned codePage) {
  if (codePage == CP_UTF8) return {WC_ERR_INVALID_CHARS, false};
  return {WC_NO_BEST_FIT_CHARS, true};
}

bool AnsiIsUtf8() { return GetACP() == CP_UTF8; }

bool HasNonAsciiChar(const std::wstring& text) {
  for (wchar_t unit : text)
    if (static_cast<unsigned>(unit) > 128) return true;
  return false;
}

std::wstring FoldedCase(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  // Folding works in place and keeps the length, so texts of different sizes cannot match and skip
  // it.
  return a.size() == b.size() && FoldedCase(a) == FoldedCase(b);
}

bool StartsWithIgnoringCase(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::optional<std::string> ToAnsi(const std::wstring& text) {
  // The API fails on a zero length, which would read here as an unconvertible text.
  if (text.empty()) return std::string();
  // The page by number, so that the flags are those of the page the call converts to.
  const UINT codePage = GetACP();
  const NarrowingFlags how = NarrowingFlagsFor(codePage);
  BOOL usedDefault = FALSE;
  BOOL* asked = how.asksUsedDefault ? &usedDefault : nullptr;
  const int size = static_cast<int>(text.size());
  // The length is passed, so embedded nulls are converted and n counts no terminator. This
  // measuring call already reports a default character, so a loss is found before out is
  // allocated.
  int n = WideCharToMultiByte(codePage, how.flags, text.data(), size, nullptr, 0, nullptr, asked);
  if (n <= 0 || usedDefault) return std::nullopt;
  std::string out(n, '\0');
  if (WideCharToMultiByte(codePage, how.flags, text.data(), size, out.data(), n, nullptr, asked) != n || usedDefault)
    return std::nullopt;
  return out;
}

std::string ToAnsiLossy(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

namespace {
std::wstring Widen(UINT codePage, const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // A failed measurement gives 0 and leaves the result empty, just as empty input does.
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}
}  // namespace

std::wstring FromAnsi(const std::string& text) { return Widen(CP_ACP, text); }
std::wstring FromUtf8(const std::string& text) { return Widen(CP_UTF8, text); }

}  // namespace base
