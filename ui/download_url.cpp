#include "ui/download_url.h"

#include <cwctype>

namespace ui {

namespace {

constexpr wchar_t kScheme[] = L"http://";
// The array's size counts its terminating NUL, hence the - 1.
constexpr size_t kSchemeLength = sizeof(kScheme) / sizeof(kScheme[0]) - 1;

bool StartsWithSchemeIgnoringCase(const std::wstring& url) {
  if (url.size() < kSchemeLength) return false;
  for (size_t i = 0; i < kSchemeLength; ++i) {
    if (std::towlower(url[i]) != kScheme[i]) return false;
  }
  return true;
}

// The port after the last ":" when all that follows it is 1 to 5 digits worth at most 65535.
std::optional<INTERNET_PORT> TrailingPort(const std::wstring& authority, size_t colon) {
  const std::wstring digits = authority.substr(colon + 1);
  // Five digits keep the value at 99999 or less, so the sum cannot overflow before the range
  // check.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - L'0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<INTERNET_PORT>(value);
}

}  // namespace

std::optional<HttpTarget> SplitHttpUrl(const std::wstring& url) {
  if (!StartsWithSchemeIgnoringCase(url)) return std::nullopt;
  const size_t slash = url.find(L'/', kSchemeLength);
  const std::wstring authority =
      url.substr(kSchemeLength, slash == std::wstring::npos ? std::wstring::npos : slash - kSchemeLength);

  HttpTarget target;
  target.host = authority;
  const size_t colon = authority.rfind(L':');
  if (colon != std::wstring::npos) {
    if (auto port = TrailingPort(authority, colon)) {
      target.host = authority.substr(0, colon);
      target.port = *port;
    }
  }
  if (target.host.empty()) return std::nullopt;
  target.path = slash == std::wstring::npos ? L"/" : url.substr(slash);
  return target;
}

}  // namespace ui
