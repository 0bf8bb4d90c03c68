// The registry method reads at most 1001 sub-keys (indexes 0 to 1000).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "discovery/discovery_fixture.h"
#include "discovery/version_list.h"
#include "base/handles.h"

namespace {

std::wstring EntryAt(int index) {
  wchar_t name[32];
  swprintf(name, 32, L"SketchUp %04d", index);
  return name;
}

std::wstring SubKeyNameAt(DWORD index) {
  base::UniqueKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SketchUp", 0, KEY_ENUMERATE_SUB_KEYS, key.put()) != ERROR_SUCCESS)
    return {};
  wchar_t name[256] = {};
  DWORD length = 256;
  if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return {};
  return name;
}

TEST(VersionLimitTest, ReadsIndexesUpToAndIncluding1000) {
  vqtest::TempFolder temp;
  vqtest::RemoveSketchUpKey();
  // 1002 versions; only the last two (indexes 1000 and 1001) have an installation folder.
  for (int index = 0; index < 1002; ++index) {
    const std::wstring dir = temp / (EntryAt(index) + L"\\");
    if (index >= 1000) vqtest::MakeFile(dir + L"SketchUp.exe");
    vqtest::SetInstallLocation(EntryAt(index), dir);
  }
  ASSERT_EQ(SubKeyNameAt(1000), EntryAt(1000));  // the registry enumerates names in order
  ASSERT_EQ(SubKeyNameAt(1001), EntryAt(1001));

  EXPECT_THAT(FindRegistryVersions(), testing::ElementsAre(EntryAt(1000)));
  vqtest::RemoveSketchUpKey();
}

}  // namespace
