#pragma once
// The process environment as the program reads it.
#include <string>

namespace base {

// An environment variable read in its 8-bit form and widened with the process's character-type
// locale (set to the user's default at start-up), or with the code page itself when that is UTF-8;
// empty when it is not set.
std::wstring ReadEnvironmentVariable(const char* name);

// Sets the character-type locale to the user's default; start-up calls it once.
void UseUserDefaultLocale();

}  // namespace base
