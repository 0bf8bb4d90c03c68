#include <gtest/gtest.h>

#include <climits>

#include "install/package_download.h"
#include "base/temp_folder.h"
#include "settings.h"

namespace {

struct ProgressCase {
  uint64_t received;
  uint32_t contentLength;
  int percent;
};

TEST(ProgressPercent, RoundsToNearestWithHalvesToEven) {
  const ProgressCase cases[] = {
      {4096, 10000, 41},  {8192, 10000, 82},  {10000, 10000, 100},  // the three chunks of a 10000-byte body
      {1, 8, 12},         {3, 8, 38},         {5, 8, 62},           // 12.5, 37.5, 62.5: halves go to even
      {7, 8, 88},         {27, 200, 14},      {1, 200, 0},          // 87.5; 13.5; 0.5
      {3, 200, 2},        {1, 3, 33},         {2, 3, 67},
      {0, 10000, 0},      {1, 4294967295u, 0}, {4294967295u, 4294967295u, 100},
      {20000, 10000, 200},                                           // more than announced: the bar holds its end
      // The quotient first, then times 100: 23/40 gives 57.49999999999999, 109/200 54.50000000000001.
      {23, 40, 57},       {109, 200, 55},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressPercent(c.received, c.contentLength), c.percent)
        << c.received << " of " << c.contentLength;
  }
}

TEST(ProgressPercent, WithoutContentLengthGivesZeroAndNeverOverflows) {
  EXPECT_EQ(ProgressPercent(0, 0), 0);
  EXPECT_EQ(ProgressPercent(123456, 0), 0);
  EXPECT_EQ(ProgressPercent(UINT64_MAX, 1), INT_MAX);
}

TEST(DownloadUrl, NamesThePackageOnTheDownloadServer) {
  EXPECT_EQ(DownloadUrl(), L"http://" + std::wstring(settings::kDownloadHost) + L"/khd/vorlin_yun_quillo_toolbar.rbz");
}

TEST(TempPackagePath, IsThePackageFileInTheTemporaryFolder) {
  const std::wstring folder = base::GetTempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(TempPackagePath(), folder + L"vorlin_yun_quillo_toolbar.tmp");
  EXPECT_EQ(folder.back(), L'\\');
}

}  // namespace
