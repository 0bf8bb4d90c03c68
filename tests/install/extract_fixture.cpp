/*
 * Builds a small Plugins folder on disk for each install test and runs package extraction against
 * it. SetUp lays down an earlier install next to another plug-in's file; Extract zips the entries
 * and hands the bytes to ExtractBytes, which writes them to package_ and extracts from there. The
 * refusal helpers take the same path between two snapshots of the folder. TearDown clears the
 * shared fileStepFault hook and removes the tree.
 */
#include "install/extract_fixture.h"

#include <windows.h>

#include <cstdlib>

#include "base/handles.h"
#include "base/text.h"

#include "install/archive/file_steps.h"
#include "install/archive/package_extract.h"

namespace ziptest {

const wchar_t kOldLoader[] = L"vorlin_yun_quillo_toolbar.rb";
const wchar_t kOldCoreFile[] = L"vorlin_yun_quillo_toolbar\\core\\old.rb";
const wchar_t kOtherPlugin[] = L"other_plugin.rb";

namespace {

// Backup semantics let this open folders as well as files. A failed ASSERT_NE leaves only this
// function, so the caller carries on.
void SetLastWrite(const std::wstring& path, const FILETIME& time) {
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
}

// Searches depth first and stops at the first held file. A folder that cannot be listed counts as
// holding none.
bool HoldsOpenFile(const std::wstring& folder) {
  WIN32_FIND_DATAW data{};
  base::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
  if (!find) return false;
  do {
    const std::wstring name = data.cFileName, path = folder + L"\\" + name;
    // Following these two entries would make the recursion endless.
    if (name == L"." || name == L"..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (HoldsOpenFile(path)) return true;
      continue;
    }
    // The probe shares everything, so a sharing violation can only come from another handle that
    // does not share delete, such as one opened with share mode 0. Other open errors do not count
    // as held.
    base::UniqueFile probe(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       0, nullptr));
    if (!probe && GetLastError() == ERROR_SHARING_VIOLATION) return true;
  } while (FindNextFileW(find.get(), &data));
  return false;
}

}  // namespace

// Simulates a folder rename failing because a file below it is open; steps other than a folder
// swap get 0.
DWORD AsWindowsRenamesFolders(FileStep step, const std::string& path) {
  if (step != FileStep::kFolderSwap) return 0;
  return HoldsOpenFile(base::FromAnsi(path)) ? ERROR_ACCESS_DENIED : 0;
}

std::wstring ExtractRunnerPath() {
  const char* unix = std::getenv("VQ_EXTRACT_RUNNER");
  if (!unix) return {};
  // Wine maps Z: to the Unix root by default, so /opt/run.exe becomes Z:\opt\run.exe.
  std::wstring path = L"Z:" + base::FromUtf8(unix);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

FILETIME UtcFileTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME system{};
  system.wYear = static_cast<WORD>(year);
  system.wMonth = static_cast<WORD>(month);
  system.wDay = static_cast<WORD>(day);
  system.wHour = static_cast<WORD>(hour);
  system.wMinute = static_cast<WORD>(minute);
  system.wSecond = static_cast<WORD>(second);
  FILETIME time{};
  SystemTimeToFileTime(&system, &time);
  return time;
}

// Widened before the shift, which would be undefined on a 32-bit value: high 1 and low 5 give
// 4294967301.
uint64_t Ticks(const FILETIME& time) { return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

// Starts by removing the old tree, so a test may call it again between cases.
void ExtractTest::SetUp() {
  // Chinese in the path where the code page holds it, as in many users' profile paths.
  root_ = GetACP() == 936 ? L"C:\\vqx\\用户数据\\case" : L"C:\\vqx\\case";
  RemoveTree(root_);
  plugins_ = root_ + L"\\SketchUp 2021\\SketchUp\\Plugins";
  package_ = root_ + L"\\vorlin_yun_quillo_toolbar.tmp";
  CreateFolders(Plugins(L"vorlin_yun_quillo_toolbar\\core"));
  WriteBytes(Plugins(kOldLoader), "old loader");
  WriteBytes(Plugins(kOldCoreFile), "old core");
  WriteBytes(Plugins(kOtherPlugin), "someone else's");
  FILETIME old = UtcFileTime(2019, 1, 2, 3, 4, 6);
  for (const wchar_t* file : {kOldLoader, kOldCoreFile, kOtherPlugin}) SetLastWrite(Plugins(file), old);
  // Set last, because a read-only file cannot be opened for writing its bytes.
  SetFileAttributesW(Plugins(kOldLoader).c_str(), FILE_ATTRIBUTE_READONLY);
}

void ExtractTest::TearDown() {
  fileStepFault = nullptr;  // a test's fault must not reach the next one
  RemoveTree(root_);
}

std::wstring ExtractTest::Plugins(const std::wstring& relative) const {
  return relative.empty() ? plugins_ : plugins_ + L"\\" + relative;
}

ExtractResult ExtractTest::ExtractBytes(const std::string& archive, const std::string& target, const char* password) {
  WriteBytes(package_, archive);
  return ExtractZipPackage(Narrow(package_), target, password);
}

ExtractResult ExtractTest::Extract(const std::vector<ZipEntry>& entries, const ZipOptions& options, const char* password) {
  return ExtractBytes(BuildZip(entries, options), PluginsAnsi(), password);
}

ExtractResult ExtractTest::ExpectRefusedUnchangedBytes(const std::string& archive) {
  std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
  // Two empty snapshots would compare equal and prove nothing.
  EXPECT_FALSE(before.empty());
  ExtractResult result = ExtractBytes(archive, PluginsAnsi());
  EXPECT_FALSE(result);
  EXPECT_EQ(TakeSnapshot(plugins_), before);
  return result;
}

ExtractResult ExtractTest::ExpectRefusedUnchanged(const std::vector<ZipEntry>& entries, const ZipOptions& options) {
  return ExpectRefusedUnchangedBytes(BuildZip(entries, options));
}

void ExtractTest::TakeFreshSiblingName() { WriteBytes(Plugins(L"vorlin_yun_quillo_toolbar.vq-new"), "left over"); }

// Callers rely on the order: loader at 0, core file at 1. Both names exist in SetUp's tree, so
// installing them replaces files.
std::vector<ZipEntry> ExtractTest::GoodEntries() {
  ZipEntry loader;
  loader.name = "vorlin_yun_quillo_toolbar.rb";
  loader.data = "require 'vorlin_yun_quillo_toolbar/core/main'\n";
  ZipEntry core;
  core.name = "vorlin_yun_quillo_toolbar/core/old.rb";
  core.data = "# replaced\n";
  core.deflate = false;
  return {loader, core};
}

}  // namespace ziptest
