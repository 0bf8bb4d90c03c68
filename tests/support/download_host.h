#pragma once
// Where the program downloads from: its compiled download host ("host:port", port 80 without one).
// Tests and benches serve the package there, which they can only on this machine.
#include <cstdint>
#include <cwchar>
#include <string>

#include "settings.h"

namespace vqtest {

// The host's port; 0 when the host is not this machine.
inline uint16_t LocalDownloadPort() {
  const std::wstring host = settings::kDownloadHost;
  const size_t colon = host.rfind(L':');
  const std::wstring name = colon == std::wstring::npos ? host : host.substr(0, colon);
  if (name != L"127.0.0.1" && name != L"localhost") return 0;
  return colon == std::wstring::npos ? 80 : static_cast<uint16_t>(std::wcstoul(host.c_str() + colon + 1, nullptr, 10));
}

}  // namespace vqtest
