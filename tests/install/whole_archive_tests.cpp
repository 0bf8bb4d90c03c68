// Files that the zip reader opens and reads with sound checksums, and that still are not one whole
// package: the extraction must refuse them as not whole before anything is written.
#include <gtest/gtest.h>
#include <unzip.h>

#include <cstdint>
#include <string>

#include "install/extract_fixture.h"

namespace ziptest {
namespace {

constexpr size_t kEndBytes = 22;
constexpr size_t kDirectoryRecordBytes = 46;

uint32_t Read(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void Write(std::string& bytes, size_t at, int count, uint32_t value) {
  for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Where the parts of an archive without a comment or zip64 records lie.
struct Layout {
  size_t directory = 0;      // offset of the central directory
  size_t directorySize = 0;  // its bytes
  size_t entries = 0;
  size_t end = 0;  // offset of the end record
};

Layout LayoutOf(const std::string& archive) {
  Layout layout;
  layout.end = archive.size() - kEndBytes;
  layout.entries = Read(archive, layout.end + 10, 2);
  layout.directorySize = Read(archive, layout.end + 12, 4);
  layout.directory = Read(archive, layout.end + 16, 4);
  return layout;
}

size_t DirectoryRecordLength(const std::string& archive, size_t at) {
  return kDirectoryRecordBytes + Read(archive, at + 28, 2) + Read(archive, at + 30, 2) + Read(archive, at + 32, 2);
}

void WriteEnd(std::string& archive, size_t end, size_t entries, size_t directorySize, size_t directory) {
  Write(archive, end + 8, 2, static_cast<uint32_t>(entries));
  Write(archive, end + 10, 2, static_cast<uint32_t>(entries));
  Write(archive, end + 12, 4, static_cast<uint32_t>(directorySize));
  Write(archive, end + 16, 4, static_cast<uint32_t>(directory));
}

class WholeArchiveTest : public ExtractTest {
 protected:
  // How many entries the zip reader alone takes from the file, each read to its end with a sound
  // checksum; -1 when it cannot open it or an entry fails. The fault under test must be one the
  // reader does not see, or the test would show the reader's failure and not the program's rule.
  int EntriesTheReaderTakes(const std::string& archive) {
    WriteBytes(package_, archive);
    unzFile zip = unzOpen64(Narrow(package_).c_str());
    if (!zip) return -1;
    int taken = 0;
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip), ++taken) {
      char buffer[8192];
      int read = 0;
      if (unzOpenCurrentFile(zip) != UNZ_OK) break;
      while ((read = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
      }
      if (unzCloseCurrentFile(zip) != UNZ_OK || read < 0) break;
    }
    unz_global_info64 info{};
    bool whole = unzGetGlobalInfo64(zip, &info) == UNZ_OK && info.number_entry == static_cast<ZPOS64_T>(taken);
    unzClose(zip);
    return whole ? taken : -1;
  }

  void ExpectRefusedAsNotWhole(const std::string& archive) {
    EXPECT_EQ(ExpectRefusedUnchangedBytes(archive).status, ExtractStatus::kNotWhole);
  }
};

// Entries that would change the earlier install: a replaced file and a new one.
std::vector<ZipEntry> Replacing() {
  return {File("vorlin_yun_quillo_toolbar/core/old.rb", "1", false), File("vorlin_yun_quillo_toolbar/new.rb", "2", false)};
}

// The first entry's directory record taken out, the end record's counts and size following: the
// file then holds a local header and data that no entry names, where a cut or spliced download
// leaves them.
TEST_F(WholeArchiveTest, FirstLocalHeaderThatNoEntryNamesIsRefused) {
  std::string archive = BuildZip(Replacing());
  const Layout layout = LayoutOf(archive);
  const size_t dropped = DirectoryRecordLength(archive, layout.directory);
  archive.erase(layout.directory, dropped);
  WriteEnd(archive, layout.end - dropped, layout.entries - 1, layout.directorySize - dropped, layout.directory);
  ASSERT_EQ(EntriesTheReaderTakes(archive), static_cast<int>(layout.entries - 1));

  ExpectRefusedAsNotWhole(archive);
}

// The entries' headers and data again, and the directory again right after itself, the end record
// naming the first copy: the reader takes the bytes between the directory and the end record as a
// prefix to skip, and so reads a sound archive from the second copies.
TEST_F(WholeArchiveTest, SecondDirectoryBetweenTheDirectoryAndTheEndRecordIsRefused) {
  const std::string sound = BuildZip(Replacing());
  const Layout layout = LayoutOf(sound);
  const std::string entries = sound.substr(0, layout.directory);
  const std::string directory = sound.substr(layout.directory, layout.directorySize);
  // The second copies lie one directory's size after the first.
  ASSERT_GE(directory.size(), entries.size()) << "the directory must be longer than what it names";
  std::string archive = entries + std::string(directory.size() - entries.size(), '\0') + entries;
  const size_t first = archive.size();
  archive += directory + directory + sound.substr(layout.end);
  WriteEnd(archive, archive.size() - kEndBytes, layout.entries, directory.size(), first);
  ASSERT_EQ(EntriesTheReaderTakes(archive), static_cast<int>(layout.entries));

  ExpectRefusedAsNotWhole(archive);
}

}  // namespace
}  // namespace ziptest
