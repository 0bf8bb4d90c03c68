#pragma once
#include <string>

namespace base {

// The system's temporary folder in the ANSI code page, with its trailing backslash, as the
// system's temporary-path query gives it; empty when the query fails or the path is too long.
std::string GetTempFolder();

}  // namespace base
