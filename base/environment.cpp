#include "base/environment.h"

#include <clocale>
#include <cstdlib>
#include <vector>

#include "base/text.h"

namespace base {

std::wstring ReadEnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return {};
  size_t n = std::mbstowcs(nullptr, value, 0);
  if (n == static_cast<size_t>(-1)) return FromAnsi(value);
  std::vector<wchar_t> buffer(n + 1);
  std::mbstowcs(buffer.data(), value, n + 1);
  return std::wstring(buffer.data(), n);
}

void UseUserDefaultLocale() { std::setlocale(LC_CTYPE, ""); }

}  // namespace base
