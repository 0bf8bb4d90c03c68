/*
 * Checks how ui::SplitHttpUrl takes an address apart into host, port and path, and which addresses
 * it refuses with an empty optional.
 */
#include <gtest/gtest.h>

#include "ui/download_url.h"

namespace {

struct UrlCase {
  const wchar_t* url;
  const wchar_t* host;
  INTERNET_PORT port;
  const wchar_t* path;
};

// The scheme matches in any case while the host keeps its spelling. A missing port becomes 80 and
// a missing path "/". 65535 is the largest port, so 65536 stays in the host.
TEST(SplitHttpUrl, TakesHostPortAndPathFromTheAddress) {
  const UrlCase cases[] = {
      {L"http://downloads.example.com/khd/vorlin_yun_quillo_toolbar.rbz", L"downloads.example.com", 80,
       L"/khd/vorlin_yun_quillo_toolbar.rbz"},
      {L"http://127.0.0.1:18080/khd/vorlin_yun_quillo_toolbar.rbz", L"127.0.0.1", 18080,
       L"/khd/vorlin_yun_quillo_toolbar.rbz"},
      {L"http://host:65535/a?b=c", L"host", 65535, L"/a?b=c"},
      {L"HTTP://Host/", L"Host", 80, L"/"},
      {L"http://host", L"host", 80, L"/"},
      {L"http://host:8080", L"host", 8080, L"/"},
      // Only a trailing number is a port; anything else stays part of the host and fails to connect.
      {L"http://host:80x/p", L"host:80x", 80, L"/p"},
      {L"http://host:65536/p", L"host:65536", 80, L"/p"},
      {L"http://host:/p", L"host:", 80, L"/p"},
      {L"http://host/a:1/b", L"host", 80, L"/a:1/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.url);
    const auto target = ui::SplitHttpUrl(c.url);
    // Fatal, because the checks below dereference target.
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->host, c.host);
    EXPECT_EQ(target->port, c.port);
    EXPECT_EQ(target->path, c.path);
  }
}

TEST(SplitHttpUrl, RefusesOtherSchemesAndAnEmptyHost) {
  // The last two have a valid scheme but nothing before the path or the port.
  for (const wchar_t* url : {L"", L"https://host/p", L"ftp://host/p", L"host/p", L"http:/host/p", L"http:///p",
                             L"http://:8080/p"}) {
    EXPECT_FALSE(ui::SplitHttpUrl(url).has_value()) << url;
  }
}

}  // namespace
