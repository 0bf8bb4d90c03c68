// Damaged, truncated, hostile and oversized packages: each fails and leaves the Plugins folder
// exactly as it was, also when sound entries come before the fault.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "base/text.h"
#include "install/extract_fixture.h"
#include "install/name_cases.h"

namespace ziptest {
namespace {

std::vector<ZipEntry> AfterGoodEntries(const ZipEntry& last) {
  std::vector<ZipEntry> entries = ExtractTest::GoodEntries();
  entries.push_back(last);
  return entries;
}

void ExpectStatus(const ExtractResult& result, ExtractStatus status, const std::wstring& subject = L"") {
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.subject, subject);
}

// The name as the failure names it: decoded from its stored bytes.
std::wstring Named(const NameCase& name) {
  std::string raw = name.raw.substr(0, 512);
  return name.utf8 ? base::FromUtf8(raw) : base::FromAnsi(raw);
}

std::string Text(size_t size) {
  std::string data;
  while (data.size() < size) data += "def tool_" + std::to_string(data.size()) + "; end\n";
  data.resize(size);
  return data;
}

// ---- Names ----

class RefusedNameExtract : public ExtractTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(RefusedNameExtract, AloneWritesNothing) {
  ZipEntry entry = File(GetParam().raw, "evil");
  entry.utf8 = GetParam().utf8;
  ExpectStatus(ExpectRefusedUnchanged({entry}), ExtractStatus::kNameRefused, Named(GetParam()));
}

TEST_P(RefusedNameExtract, AfterGoodEntriesWritesNothing) {
  ZipEntry entry = File(GetParam().raw, "evil");
  entry.utf8 = GetParam().utf8;
  ExpectStatus(ExpectRefusedUnchanged(AfterGoodEntries(entry)), ExtractStatus::kNameRefused, Named(GetParam()));
}

// The same names inside the plug-in's folder, where the rule for the top cannot refuse them in
// their place; those that only mean something at the start of a name are left out.
std::vector<NameCase> InPluginFolder(const std::vector<NameCase>& names) {
  std::vector<NameCase> inside;
  for (const NameCase& name : names) {
    const std::string& raw = name.raw;
    if (raw.empty() || raw[0] == '/' || raw[0] == '\\' || (raw.size() > 1 && raw[1] == ':')) continue;
    inside.push_back({name.label, "vorlin_yun_quillo_toolbar/" + raw, name.utf8});
  }
  return inside;
}

INSTANTIATE_TEST_SUITE_P(AnyCodePage, RefusedNameExtract, ::testing::ValuesIn(RefusedNames()),
                         [](const auto& info) { return NameCaseLabel(info.param); });
INSTANTIATE_TEST_SUITE_P(CodePage936, RefusedNameExtract, ::testing::ValuesIn(RefusedNamesIn936()),
                         [](const auto& info) { return NameCaseLabel(info.param); });
INSTANTIATE_TEST_SUITE_P(AnyCodePageInPluginFolder, RefusedNameExtract, ::testing::ValuesIn(InPluginFolder(RefusedNames())),
                         [](const auto& info) { return NameCaseLabel(info.param); });
INSTANTIATE_TEST_SUITE_P(CodePage936InPluginFolder, RefusedNameExtract,
                         ::testing::ValuesIn(InPluginFolder(RefusedNamesIn936())),
                         [](const auto& info) { return NameCaseLabel(info.param); });

TEST_F(ExtractTest, NameOfMoreThan512BytesIsRefusedNotCut) {
  // Cut to 512 bytes the name would be a harmless-looking "vorlin_yun_quillo_toolbar/aaa...aaa.rb".
  const std::string folder = "vorlin_yun_quillo_toolbar/";
  std::string name = folder + std::string(509 - folder.size(), 'a') + ".rb" + "/../../evil.rb";
  ExpectRefusedUnchanged(AfterGoodEntries(File(name, "evil")));
}

TEST_F(ExtractTest, NameWithAZeroByteIsRefusedNotCut) {
  ExpectRefusedUnchanged(
      AfterGoodEntries(File(std::string("vorlin_yun_quillo_toolbar/harmless.rb\0/../../evil.rb", 52), "evil")));
}

TEST_F(ExtractTest, PathBeyondTheSystemLimitIsRefused) {
  std::string name = "vorlin_yun_quillo_toolbar/";
  while (name.size() < 230) name += "folder/";
  ExpectRefusedUnchanged(AfterGoodEntries(File(name + "x.rb", "deep")));
}

TEST_F(ExtractTest, TwoEntriesForOneFileAreRefused) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"vorlin_yun_quillo_toolbar/twice.rb", "vorlin_yun_quillo_toolbar/twice.rb"},
      {"vorlin_yun_quillo_toolbar/Twice.RB", "VORLIN_YUN_QUILLO_TOOLBAR/twice.rb"},
      {"vorlin_yun_quillo_toolbar/twice.rb", "vorlin_yun_quillo_toolbar/twice.rb."},
      {"vorlin_yun_quillo_toolbar/dir/twice.rb", "vorlin_yun_quillo_toolbar\\dir\\twice.rb"},
      {"vorlin_yun_quillo_toolbar/dir/twice.rb", "vorlin_yun_quillo_toolbar /dir. /twice.rb"},
      {"vorlin_yun_quillo_toolbar.rb", "VORLIN_YUN_QUILLO_TOOLBAR.rb"},  // also a file of GoodEntries
  };
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(first + " / " + second);
    std::vector<ZipEntry> entries = GoodEntries();
    entries.push_back(File(first, "first"));
    entries.push_back(File(second, "second"));
    // The loader's name is taken by GoodEntries already, so there the first of the pair is refused.
    const std::string& refused = first == "vorlin_yun_quillo_toolbar.rb" ? first : second;
    ExpectStatus(ExpectRefusedUnchanged(entries), ExtractStatus::kNameRefused, base::FromAnsi(refused));
  }
}

TEST_F(ExtractTest, FileWhereAFolderGoesIsRefused) {
  ZipEntry folder = File("vorlin_yun_quillo_toolbar/thing/", "");
  const std::vector<std::vector<ZipEntry>> packages = {
      {File("vorlin_yun_quillo_toolbar/thing", "file"), File("vorlin_yun_quillo_toolbar/thing/inner.rb", "inner")},
      {File("vorlin_yun_quillo_toolbar/thing/inner.rb", "inner"), File("vorlin_yun_quillo_toolbar/thing", "file")},
      {File("vorlin_yun_quillo_toolbar/thing", "file"), folder},
      {folder, File("VORLIN_YUN_QUILLO_TOOLBAR/THING", "file")},
      // Already on disk: the plug-in's folder and its subfolder as a file, its core file as a folder.
      {File("vorlin_yun_quillo_toolbar", "file")},
      {File("vorlin_yun_quillo_toolbar/core", "file")},
      {File("vorlin_yun_quillo_toolbar/core/old.rb/inner.rb", "inner")},
      {File("vorlin_yun_quillo_toolbar/core/old.rb/", "")},
  };
  for (size_t i = 0; i < packages.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<ZipEntry> entries = GoodEntries();
    entries.insert(entries.end(), packages[i].begin(), packages[i].end());
    EXPECT_EQ(ExpectRefusedUnchanged(entries).status, ExtractStatus::kNameRefused);
  }
}

// Names of the install's own files, at the top or inside a folder: a package that brought one
// could pass for a copy, a record, a lock, an id or a set-aside file of an install.
TEST_F(ExtractTest, NamesOfTheInstallsOwnFilesAreRefused) {
  const std::vector<ZipEntry> own = {
      File("vorlin_yun_quillo_toolbar.rb.vq-new", "a staged copy"),
      File("other_vendor.rb.vq-old", "a kept-back copy"),
      File("vorlin_yun_quillo_toolbar.vq-old/core.rb", "a kept-back folder"),
      File("vorlin_yun_quillo_toolbar.vq-journal", "a record"),
      File("vorlin_yun_quillo_toolbar.vq-lock", "a lock"),
      File("vorlin_yun_quillo_toolbar/vorlin_yun_quillo_toolbar.vq-id", "an install id"),
      File("vorlin_yun_quillo_toolbar.rb.vq-aside", "a set-aside file"),
      File("vorlin_yun_quillo_toolbar.vq-damaged", "what an earlier release set aside"),
  };
  for (const ZipEntry& entry : own) {
    SCOPED_TRACE(entry.name);
    ExpectStatus(ExpectRefusedUnchanged(AfterGoodEntries(entry)), ExtractStatus::kNameRefused, base::FromAnsi(entry.name));
  }
}

// ---- Data ----

struct DataFault {
  std::string label;
  std::function<ZipEntry()> make;
  ExtractStatus status = ExtractStatus::kDamaged;  // subject: the entry's name
};

void PrintTo(const DataFault& fault, std::ostream* out) { *out << fault.label; }

std::vector<DataFault> DataFaults() {
  auto damaged = [](bool deflate, Damage damage) {
    return [=] {
      ZipEntry e = File("vorlin_yun_quillo_toolbar/core/damaged.rb", Text(30000), deflate);
      e.damage = damage;
      return e;
    };
  };
  auto adjusted = [](bool deflate, std::function<void(ZipEntry&)> change) {
    return [=] {
      ZipEntry e = File("vorlin_yun_quillo_toolbar/core/faulty.rb", Text(20000), deflate);
      change(e);
      return e;
    };
  };
  return {
      {"DeflateInvalidBlock", damaged(true, Damage::kInvalidBlock)},
      {"DeflateFlippedMiddle", damaged(true, Damage::kFlipMiddle)},
      {"StoredFlippedMiddle", damaged(false, Damage::kFlipMiddle)},
      {"CrcMismatchDeflated", adjusted(true, [](ZipEntry& e) { e.crc = Crc32Of(e.data) ^ 1; })},
      {"CrcMismatchStored", adjusted(false, [](ZipEntry& e) { e.crc = Crc32Of(e.data) ^ 0x80000000; })},
      {"DeclaredLargerDeflated", adjusted(true, [](ZipEntry& e) { e.declaredSize = e.data.size() + 1; })},
      {"DeclaredLargerStored", adjusted(false, [](ZipEntry& e) { e.declaredSize = e.data.size() + 8192; })},
      {"DeclaredSmallerDeflated", adjusted(true, [](ZipEntry& e) { e.declaredSize = e.data.size() - 1; })},
      {"DeclaredSmallerStored", adjusted(false, [](ZipEntry& e) { e.declaredSize = e.data.size() - 100; })},
      // The first bytes alone, checksum and size made to fit them, the rest of the stored data left over.
      {"StoredLongerThanDeclared", adjusted(false,
                                            [](ZipEntry& e) {
                                              e.declaredSize = 100;
                                              e.crc = Crc32Of(e.data.substr(0, 100));
                                            })},
      // Its data would run into the next entry or the directory.
      {"CompressedSizeBeyondData", adjusted(true, [](ZipEntry& e) { e.declaredCompressed = 1u << 20; }),
       ExtractStatus::kNotWhole},
      {"CompressedSizeShort", adjusted(true, [](ZipEntry& e) { e.declaredCompressed = 10; })},
      {"EncryptedFlag", adjusted(true, [](ZipEntry& e) { e.encryptedFlag = true; })},
      {"MethodBzip2", adjusted(false, [](ZipEntry& e) { e.method = 12; })},
      {"MethodLzma", adjusted(false, [](ZipEntry& e) { e.method = 14; })},
      {"MethodAes", adjusted(false, [](ZipEntry& e) { e.method = 99; })},
      {"DateOfZeros", adjusted(true, [](ZipEntry& e) { e.dosDateTime = 0; })},
      {"MonthThirteen", adjusted(true, [](ZipEntry& e) { e.time.month = 13; })},
      {"HourTwentyFive", adjusted(true, [](ZipEntry& e) { e.time.hour = 25; })},
      {"DeclaredSizeBombZip64", adjusted(true,
                                         [](ZipEntry& e) {
                                           e.zip64 = true;
                                           e.declaredSize = uint64_t{1} << 50;
                                         }),
       ExtractStatus::kNotWhole},  // beyond what a package may unpack to
  };
}

class DataFaultExtract : public ExtractTest, public ::testing::WithParamInterface<DataFault> {};

void ExpectFault(const ExtractResult& result, const DataFault& fault, const ZipEntry& entry) {
  ExpectStatus(result, fault.status, fault.status == ExtractStatus::kDamaged ? base::FromAnsi(entry.name) : L"");
}

TEST_P(DataFaultExtract, AloneWritesNothing) {
  ZipEntry faulty = GetParam().make();
  ExpectFault(ExpectRefusedUnchanged({faulty}), GetParam(), faulty);
}

TEST_P(DataFaultExtract, AfterGoodEntriesWritesNothing) {
  ZipEntry faulty = GetParam().make();
  ExpectFault(ExpectRefusedUnchanged(AfterGoodEntries(faulty)), GetParam(), faulty);
}

TEST_P(DataFaultExtract, BeforeGoodEntriesWritesNothing) {
  ZipEntry faulty = GetParam().make();
  std::vector<ZipEntry> entries = {faulty};
  for (const ZipEntry& good : GoodEntries()) entries.push_back(good);
  ExpectFault(ExpectRefusedUnchanged(entries), GetParam(), faulty);
}

INSTANTIATE_TEST_SUITE_P(Faults, DataFaultExtract, ::testing::ValuesIn(DataFaults()),
                         [](const auto& info) { return info.param.label; });

// ---- Archive structure ----

TEST_F(ExtractTest, TruncatedArchiveFailsAndWritesNothing) {
  std::vector<ZipEntry> entries = GoodEntries();
  entries.push_back(File("vorlin_yun_quillo_toolbar/core/big.rb", Text(50000)));
  std::string whole = BuildZip(entries);
  // Cut inside the data, the directory and the end record: a record cut short must not read as an
  // empty archive, which would count as a success.
  size_t n = whole.size();
  for (size_t keep : {n / 2, n - 60, n - 22, n - 21, n - 18, n - 10, n - 2, n - 1, size_t{30}, size_t{0}}) {
    SCOPED_TRACE(keep);
    ExpectStatus(ExpectRefusedUnchangedBytes(whole.substr(0, keep)), ExtractStatus::kNotWhole);
  }
}

TEST_F(ExtractTest, EmptyArchiveCutShortFails) {
  std::string empty = BuildZip({});
  for (size_t keep : {size_t{21}, size_t{18}, size_t{4}}) {
    SCOPED_TRACE(keep);
    ExpectStatus(ExpectRefusedUnchangedBytes(empty.substr(0, keep)), ExtractStatus::kNotWhole);
  }
}

TEST_F(ExtractTest, DirectoryPromisingMoreEntriesThanItHoldsWritesNothing) {
  std::string archive = BuildZip(GoodEntries());
  // The end record's two entry counts, both raised from 2 to 3.
  size_t end = archive.size() - 22;
  archive[end + 8] = 3;
  archive[end + 10] = 3;
  ExpectStatus(ExpectRefusedUnchangedBytes(archive), ExtractStatus::kNotWhole);
}

// Beyond free space, and with that beyond the 4 GiB a package may unpack to on this machine.
TEST_F(ExtractTest, DeclaredSizesBeyondFreeSpaceAreRefused) {
  // Many entries each declaring nearly 4 GiB, in the 32-bit fields.
  std::vector<ZipEntry> entries = GoodEntries();
  ULARGE_INTEGER free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(plugins_.c_str(), &free, nullptr, nullptr));
  uint64_t needed = free.QuadPart / 0xFFFFFFF0ULL + 2;
  for (uint64_t i = 0; i < needed; ++i) {
    ZipEntry e = File("vorlin_yun_quillo_toolbar/bomb" + std::to_string(i) + ".rb", "x");
    e.declaredSize = 0xFFFFFFF0u;
    entries.push_back(e);
  }
  ExpectStatus(ExpectRefusedUnchanged(entries), ExtractStatus::kNotWhole);
}

// Entries that all share one honest stream of zeros: each is sound alone, together they would
// more than fill the disk. They are refused as soon as the directory is read, before anything is
// inflated. A damaged entry ends the package, so that even without that check nothing would be
// written.
TEST_F(ExtractTest, OverlappingEntriesBeyondFreeSpaceAreRefusedWithoutInflating) {
  const uint64_t each = uint64_t{256} << 20;
  ULARGE_INTEGER free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(plugins_.c_str(), &free, nullptr, nullptr));
  // Twice the free space: other programs on the machine may free some meanwhile, and data that
  // passed the check would be written, since each entry is checked while it is written.
  uint64_t count = 2 * free.QuadPart / each + 2;

  std::vector<ZipEntry> entries = GoodEntries();
  ZipEntry shared = File("vorlin_yun_quillo_toolbar/zeros000000.bin", "");
  shared.compressed = DeflatedZeros(each);
  shared.declaredSize = each;
  shared.crc = Crc32OfZeros(each);
  entries.push_back(shared);
  size_t sharedIndex = entries.size() - 1;
  for (uint64_t i = 1; i < count; ++i) {
    std::string number = std::to_string(i);
    ZipEntry e = File("vorlin_yun_quillo_toolbar/zeros" + std::string(6 - number.size(), '0') + number + ".bin", "");
    e.sharesDataOf = sharedIndex;
    entries.push_back(e);
  }
  ZipEntry last = File("vorlin_yun_quillo_toolbar/zzz.rb", Text(10000));
  last.damage = Damage::kInvalidBlock;
  entries.push_back(last);
  ExpectStatus(ExpectRefusedUnchanged(entries), ExtractStatus::kNotWhole);
}

}  // namespace
}  // namespace ziptest
