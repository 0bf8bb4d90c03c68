#pragma once
#include <string>

namespace base {

// The login name of the user running the program; empty when the system cannot say.
std::wstring GetLoginUserName();

}  // namespace base
