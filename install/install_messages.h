#pragma once
// What the install page tells the user about an install's outcome.
#include <string>

#include "install/install_package.h"

// The text of the failure box captioned "安装失败！": the outcome's own text, or for a refused
// package the last response headers, or when none came the unreachable-server text.
std::wstring InstallFailureText(const InstallOutcome& outcome, const std::string& lastHeaders);
