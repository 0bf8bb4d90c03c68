#include "base/environment.h"

#include <windows.h>

namespace base {

std::wstring ReadEnvironmentVariable(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  // The variable may grow between asking its size and reading it; one more try covers that.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return {};
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.assign(length, L'\0');  // the answer was the size it needs, with its null
  }
  return {};
}

}  // namespace base
