#pragma once
// Splitting a plain "http://host[:port]/path" address into what a WinINet connection needs.
#include <windows.h>
#include <wininet.h>

#include <optional>
#include <string>

namespace ui {

struct HttpTarget {
  std::wstring host;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
  std::wstring path;  // from the first "/" after the host on; "/" when the address has none
};

// The host is the text between "http://" and the next "/"; a trailing ":" and port number give
// the port, otherwise it is 80. Nothing for another scheme or an empty host.
std::optional<HttpTarget> SplitHttpUrl(const std::wstring& url);

}  // namespace ui
