#pragma once
// A Plugins folder holding an earlier install, and packages written beside it, for the
// extraction tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/archive/file_steps.h"
#include "install/archive/package_extract.h"
#include "install/folder_snapshot.h"
#include "install/zip_builder.h"

namespace ziptest {

class ExtractTest : public ::testing::Test {
 public:
  // Two sound entries that replace files of the earlier install: what a refused package must
  // not have written before its fault was found.
  static std::vector<ZipEntry> GoodEntries();

 protected:
  void SetUp() override;
  void TearDown() override;

  // A path below the Plugins folder, or the folder itself.
  std::wstring Plugins(const std::wstring& relative = L"") const;
  std::string PluginsAnsi() const { return Narrow(plugins_); }

  // Writes the package and extracts it into the Plugins folder.
  ExtractResult Extract(const std::vector<ZipEntry>& entries, const ZipOptions& options = {}, const char* password = nullptr);
  ExtractResult ExtractBytes(const std::string& archive, const std::string& target, const char* password = nullptr);

  // The package fails and leaves the Plugins folder exactly as it was; gives why it failed.
  ExtractResult ExpectRefusedUnchanged(const std::vector<ZipEntry>& entries, const ZipOptions& options = {});
  ExtractResult ExpectRefusedUnchangedBytes(const std::string& archive);

  // A file under the name the plug-in's folder is written under as a fresh sibling, as an install
  // that left no record could leave it: from then on that folder is written file by file.
  void TakeFreshSiblingName();

  std::wstring root_;
  std::wstring plugins_;
  std::wstring package_;
};

// The earlier install's files.
extern const wchar_t kOldLoader[];     // read-only, as some packages store it
extern const wchar_t kOldCoreFile[];   // in the plug-in subfolder
extern const wchar_t kOtherPlugin[];   // someone else's plug-in

// Windows refuses to rename a folder while a file below it is open; Wine renames it anyway. As a
// file step fault (file_steps.h), or called from one: a folder swap fails with
// ERROR_ACCESS_DENIED while another handle that does not share deletion holds a file below it.
DWORD AsWindowsRenamesFolders(FileStep step, const std::string& path);

// The extract-runner program, a process that a test can kill halfway through an install (Windows
// path; empty when the test's environment does not name it).
std::wstring ExtractRunnerPath();

FILETIME UtcFileTime(int year, int month, int day, int hour, int minute, int second);
uint64_t Ticks(const FILETIME& time);

}  // namespace ziptest
