// Packages whose directory asks for more than a package may: entries that share their data or
// run into the directory, too many entries, too much unpacked data. Each is refused from its
// directory alone, before anything is inflated or written.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <future>

#include "install/archive/zip_end_record.h"
#include "install/extract_fixture.h"

namespace ziptest {
namespace {

// Empty files, each named for its number: many entries in little space.
std::vector<ZipEntry> ManyEntries(size_t count) {
  std::vector<ZipEntry> entries;
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string number = std::to_string(i);
    entries.push_back(File("vorlin_yun_quillo_toolbar/f" + std::string(6 - number.size(), '0') + number + ".rb", "",
                           false));
  }
  return entries;
}

class BoundedPackageTest : public ExtractTest {
 protected:
  // What the whole-archive check makes of the bytes, without extracting.
  bool Accepted(const std::string& archive) {
    const std::wstring path = root_ + L"\\checked.zip";
    WriteBytes(path, archive);
    return WholeZipEndRecord(Narrow(path)).has_value();
  }
  // Refused as not one whole archive, the Plugins folder unchanged, and within a bound far below
  // the test's own timeout: a package that got past its bounds would be written for many minutes,
  // and only that timeout would say so. Prints how long the refusal took.
  void ExpectRefusedAtOnce(const std::string& archive) {
    constexpr int kBoundSeconds = 60;
    const auto start = std::chrono::steady_clock::now();
    std::future<ExtractStatus> refusal =
        std::async(std::launch::async, [&] { return ExpectRefusedUnchangedBytes(archive).status; });
    if (refusal.wait_for(std::chrono::seconds(kBoundSeconds)) != std::future_status::ready) {
      ADD_FAILURE() << "no refusal within " << kBoundSeconds << " s: the package is being extracted";
      std::fflush(stdout);
      // The extraction cannot be stopped from outside: the program ends here, not at the timeout.
      TerminateProcess(GetCurrentProcess(), 1);
    }
    EXPECT_EQ(refusal.get(), ExtractStatus::kNotWhole);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    RecordProperty("refused_after_ms", static_cast<int>(took.count()));
    std::printf("%zu bytes refused after %lld ms\n", archive.size(), static_cast<long long>(took.count()));
  }
};

// 200 directory entries on one local header whose data inflates to 20 MB: 4 GB in a small file.
TEST_F(BoundedPackageTest, TwoHundredEntriesOnOneLocalHeaderAreRefused) {
  const uint64_t each = uint64_t{20} << 20;
  std::vector<ZipEntry> entries;
  ZipEntry shared = File("vorlin_yun_quillo_toolbar/z000.bin", "");
  shared.compressed = DeflatedZeros(each);
  shared.declaredSize = each;
  shared.crc = Crc32OfZeros(each);
  entries.push_back(shared);
  for (int i = 1; i < 200; ++i) {
    std::string number = std::to_string(i);
    ZipEntry e = File("vorlin_yun_quillo_toolbar/z" + std::string(3 - number.size(), '0') + number + ".bin", "");
    e.sharesDataOf = 0;
    entries.push_back(e);
  }
  const std::string archive = BuildZip(entries);
  ASSERT_LT(archive.size(), 100000u);
  ExpectRefusedAtOnce(archive);
}

TEST_F(BoundedPackageTest, SeventyThousandEntriesAreRefused) {
  ZipOptions zip64;
  zip64.zip64EndRecords = true;  // the 16-bit count cannot hold them
  ExpectRefusedAtOnce(BuildZip(ManyEntries(70000), zip64));
}

// Where each bound lies, checked on the directory alone: one step inside it is taken, one step
// beyond it refused.
TEST_F(BoundedPackageTest, EachBoundLetsItsLastStepThrough) {
  ZipOptions zip64;
  zip64.zip64EndRecords = true;
  EXPECT_TRUE(Accepted(BuildZip(ManyEntries(65535), zip64)));
  EXPECT_FALSE(Accepted(BuildZip(ManyEntries(65536), zip64)));

  auto declaring = [](std::vector<uint64_t> sizes) {
    std::vector<ZipEntry> entries;
    for (size_t i = 0; i < sizes.size(); ++i) {
      ZipEntry e = File("vorlin_yun_quillo_toolbar/big" + std::to_string(i) + ".bin", "x", false);
      e.zip64 = true;
      e.declaredSize = sizes[i];
      entries.push_back(e);
    }
    return BuildZip(entries);
  };
  const uint64_t cap = uint64_t{4} << 30;
  EXPECT_TRUE(Accepted(declaring({cap})));
  EXPECT_FALSE(Accepted(declaring({cap + 1})));
  EXPECT_TRUE(Accepted(declaring({cap - 100, 100})));
  EXPECT_FALSE(Accepted(declaring({cap - 100, 101})));
  EXPECT_FALSE(Accepted(declaring({~0ULL, 2})));  // a sum that would wrap around
}

// Data that shares bytes with another entry's, or with the directory, in every arrangement.
TEST_F(BoundedPackageTest, DataSharedWithAnotherEntryOrTheDirectoryIsRefused) {
  struct Case {
    const char* name;
    std::function<void(std::vector<ZipEntry>&)> change;
    bool accepted;
  };
  const Case cases[] = {
      {"entries side by side", [](std::vector<ZipEntry>&) {}, true},
      // Each stored entry's data is its 100 bytes; one more runs into what follows.
      {"first runs into the second", [](std::vector<ZipEntry>& e) { e[0].declaredCompressed = 101; }, false},
      {"last runs into the directory", [](std::vector<ZipEntry>& e) { e[2].declaredCompressed = 101; }, false},
      {"two entries on one header", [](std::vector<ZipEntry>& e) { e[2].sharesDataOf = 1; }, false},
      {"a size that wraps around", [](std::vector<ZipEntry>& e) {
         e[1].zip64 = true;
         e[1].declaredCompressed = ~0ULL - 20;
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZipEntry> entries = {File("vorlin_yun_quillo_toolbar/a.rb", std::string(100, 'a'), false),
                                     File("vorlin_yun_quillo_toolbar/b.rb", std::string(100, 'b'), false),
                                     File("vorlin_yun_quillo_toolbar/c.rb", std::string(100, 'c'), false)};
    c.change(entries);
    EXPECT_EQ(Accepted(BuildZip(entries)), c.accepted);
  }
}

}  // namespace
}  // namespace ziptest
