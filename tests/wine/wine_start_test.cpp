// How the test runner starts Wine, seen from a program it started: without address randomization
// (tests/wine/common.sh says why), unless the machine refused that and the runner said so.
#include <windows.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "base/handles.h"

namespace {

constexpr unsigned long kAddrNoRandomize = 0x0040000;

TEST(WineStart, ProgramsRunWithoutAddressRandomization) {
  if (std::getenv("VQ_WINE_RANDOMIZED")) GTEST_SKIP() << "this machine refused to start Wine without it";
  // Wine's drive Z: is the Unix root; this file holds the Unix process's personality in hex.
  base::UniqueFile file(CreateFileW(L"Z:\\proc\\self\\personality", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file) << "error " << GetLastError();
  char text[32] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadFile(file.get(), text, sizeof text - 1, &got, nullptr));
  const unsigned long personality = std::strtoul(text, nullptr, 16);
  EXPECT_NE(personality & kAddrNoRandomize, 0u) << "personality " << std::string(text, got);
}

}  // namespace
