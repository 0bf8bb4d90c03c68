#pragma once
#include <string>

namespace base {

// The system's temporary folder in UTF-16, with its trailing backslash, as the system's wide
// temporary-path query gives it, at any length; empty when the query fails.
std::wstring GetTempFolder();

}  // namespace base
