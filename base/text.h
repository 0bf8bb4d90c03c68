#pragma once
// Text conversions between the program's UTF-16 and the process's ANSI code page.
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

}  // namespace base
