#pragma once
// The process environment as the program reads it.
#include <string>

namespace base {

// An environment variable as the system holds it, in UTF-16, so that a path the ANSI code page
// cannot hold (a profile named Zoë under code page 936) is read whole; empty when it is not set.
std::wstring ReadEnvironmentVariable(const wchar_t* name);

}  // namespace base
