#include "base/environment.h"

#include <clocale>
#include <cstdlib>
#include <vector>

#include "base/text.h"

namespace base {

std::wstring ReadEnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return {};
  // The C runtime has no UTF-8 locale: under the UTF-8 ANSI code page it would read the bytes
  // as the user's double-byte page and garble every non-ASCII path.
  if (AnsiIsUtf8()) return FromAnsi(value);
  size_t n = std::mbstowcs(nullptr, value, 0);
  if (n == static_cast<size_t>(-1)) return FromAnsi(value);
  std::vector<wchar_t> buffer(n + 1);
  std::mbstowcs(buffer.data(), value, n + 1);
  return std::wstring(buffer.data(), n);
}

void UseUserDefaultLocale() { std::setlocale(LC_CTYPE, ""); }

}  // namespace base
