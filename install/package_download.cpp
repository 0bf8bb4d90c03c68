#include "install/package_download.h"

#include <climits>
#include <cmath>

#include "base/temp_folder.h"
#include "settings.h"

int ProgressPercent(uint64_t received, uint32_t contentLength) {
  if (contentLength == 0) return 0;
  // nearbyint rounds in the default mode, to nearest with ties to even.
  const double percent = std::nearbyint(static_cast<double>(received) / contentLength * 100.0);
  return percent >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(percent);
}

std::wstring DownloadUrl() {
  return std::wstring(L"http://") + settings::kDownloadHost + L"/khd/vorlin_yun_quillo_toolbar.rbz";
}

std::string TempPackagePath() { return base::GetTempFolder() + "vorlin_yun_quillo_toolbar.tmp"; }
