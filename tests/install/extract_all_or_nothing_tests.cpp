// An install is all or nothing: a cut download, a held file, a write that fails halfway, a killed
// install and a junction each leave either the earlier install byte for byte or the whole new one.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include "base/handles.h"
#include "base/text.h"
#include "install/extract_fixture.h"
#include "support/start_process.h"

namespace ziptest {
namespace {

bool IsLeftoverName(const std::wstring& path) {
  for (const wchar_t* suffix : {L".vq-new", L".vq-old"}) {
    size_t n = wcslen(suffix);
    if (path.size() > n && _wcsicmp(path.c_str() + path.size() - n, suffix) == 0) return true;
  }
  return false;
}

// An update of the earlier install: it replaces a file of the plug-in's folder and adds a folder of
// its own and files in both, and last the read-only loader, the one file written file by file.
std::vector<ZipEntry> Update(size_t extraFiles = 3) {
  std::vector<ZipEntry> good = ExtractTest::GoodEntries();
  std::vector<ZipEntry> entries = {good[1]};
  entries.push_back(File("vorlin_yun_quillo_toolbar/fresh/a.rb", "fresh a"));
  for (size_t i = 0; i < extraFiles; ++i) {
    std::string number = std::to_string(i);
    entries.push_back(File("vorlin_yun_quillo_toolbar/core/part" + std::string(4 - number.size(), '0') + number + ".rb",
                           "# part " + number + "\n" + std::string(20000 + i, static_cast<char>('a' + i % 26))));
  }
  entries.push_back(good[0]);
  return entries;
}

class AllOrNothingTest : public ExtractTest {
 protected:
  // Every file of the package is there with its data and time, what it does not name is as it was,
  // and no staged or kept-back copy is left anywhere.
  void ExpectInstalled(const std::vector<ZipEntry>& entries) {
    for (const ZipEntry& entry : entries) {
      if (entry.name.back() == '/') continue;
      std::wstring relative = base::FromAnsi(entry.name);
      for (wchar_t& c : relative)
        if (c == L'/') c = L'\\';
      EXPECT_EQ(ReadBytes(Plugins(relative)), entry.data) << entry.name;
    }
    EXPECT_EQ(ReadBytes(Plugins(kOtherPlugin)), "someone else's");
    for (const SnapshotItem& item : TakeSnapshot(plugins_)) EXPECT_FALSE(IsLeftoverName(item.path)) << Narrow(item.path);
  }
};

// ---- Only the whole download is installed ----

struct Cut {
  std::string label;
  std::string (*bytes)();
};

void PrintTo(const Cut& cut, std::ostream* out) { *out << cut.label; }

std::string Whole() { return BuildZip(ExtractTest::GoodEntries()); }

std::string Whole64() {
  ZipOptions options;
  options.zip64EndRecords = true;
  std::vector<ZipEntry> entries = ExtractTest::GoodEntries();
  for (ZipEntry& entry : entries) entry.zip64 = true;
  return BuildZip(entries, options);
}

// A package that ships a stored inner archive last, the download ending right after it: what is
// there ends in the inner archive's end record, and its entries have sound checksums.
std::string CutAfterInnerArchive() {
  std::vector<ZipEntry> inner = ExtractTest::GoodEntries();
  for (ZipEntry& entry : inner) entry.data = "from the inner archive";
  std::string innerBytes = BuildZip(inner);
  std::vector<ZipEntry> outer = ExtractTest::GoodEntries();
  outer.push_back(File("vorlin_yun_quillo_toolbar/samples.zip", innerBytes, false));
  std::string whole = BuildZip(outer);
  return whole.substr(0, whole.rfind(innerBytes) + innerBytes.size());
}

std::vector<Cut> Cuts() {
  return {
      {"CutRightAfterAStoredInnerArchive", CutAfterInnerArchive},
      {"BytesBeforeTheArchive", [] { return std::string("MZ\x90\x00 a stub", 11) + Whole(); }},
      {"BytesBeforeAZip64Archive", [] { return std::string(100, '\0') + Whole64(); }},
      {"BytesAfterTheEndRecord", [] { return Whole() + "\r\n"; }},
      {"GapBetweenDirectoryAndEndRecord",
       [] {
         std::string bytes = Whole();
         return bytes.insert(bytes.size() - 22, "gap");
       }},
      {"Zip64RecordPointingElsewhere",
       [] {
         std::string bytes = Whole64();
         bytes[bytes.size() - 22 - 20 + 8] ^= 1;  // the locator's offset of the zip64 end record
         return bytes;
       }},
  };
}

class CutDownload : public AllOrNothingTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(CutDownload, IsRefusedBeforeAnythingIsWritten) {
  ExtractResult result = ExpectRefusedUnchangedBytes(GetParam().bytes());
  EXPECT_EQ(result.status, ExtractStatus::kNotWhole);
}

INSTANTIATE_TEST_SUITE_P(Downloads, CutDownload, ::testing::ValuesIn(Cuts()),
                         [](const auto& info) { return info.param.label; });

TEST_F(AllOrNothingTest, WholeArchivesOfBothKindsInstall) {
  for (auto make : {Whole, Whole64}) {
    ASSERT_TRUE(ExtractBytes(make(), PluginsAnsi()));
    ExpectInstalled(GoodEntries());
  }
}

// ---- A package with more than the plug-in's own names ----

// Real packages bring more at the top than the loader and its folder: a second loader, a folder of
// their own, a read-me. Every entry goes in, under the same all-or-nothing rule; what the package
// does not name (someone else's plug-in) stays.
std::vector<ZipEntry> RealPackage(const std::string& tag, bool damagedLast = false) {
  std::vector<ZipEntry> entries = {File("vorlin_yun_quillo_toolbar.rb", tag + " loader"),
                                   File("vorlin_yun_quillo_toolbar/core/old.rb", tag + " core"),
                                   File("vorlin_yun_quillo_toolbar/ui/panel.rb", tag + " panel"),
                                   File("vorlin_quillo_tools.rb", tag + " second loader"),
                                   File("vorlin_assets/", ""),
                                   File("vorlin_assets/icons/toolbar.png", tag + " icon"),
                                   File("README.txt", tag + " read me")};
  ZipEntry last = File("vorlin_assets/icons/last.png", tag + std::string(20000, 'p'));
  if (damagedLast) last.damage = Damage::kFlipMiddle;
  entries.push_back(last);
  return entries;
}

TEST_F(AllOrNothingTest, APackageWithMoreAtTheTopInstallsAndUpdatesWhole) {
  ASSERT_TRUE(Extract(RealPackage("v1")));
  ExpectInstalled(RealPackage("v1"));

  const std::vector<SnapshotItem> v1 = TakeSnapshot(plugins_);
  EXPECT_EQ(ExpectRefusedUnchanged(RealPackage("v2", true)).status, ExtractStatus::kDamaged);
  EXPECT_EQ(TakeSnapshot(plugins_), v1);

  ASSERT_TRUE(Extract(RealPackage("v2")));
  ExpectInstalled(RealPackage("v2"));
}

// ---- A file that cannot be replaced ----

TEST_F(AllOrNothingTest, FileHeldOpenDuringAnUpdateKeepsTheEarlierInstallAndIsNamed) {
  std::vector<SnapshotItem> before = TakeSnapshot(plugins_);
  ExtractResult result;
  {
    base::UniqueFile held(CreateFileW(Plugins(kOldCoreFile).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    fileStepFault = AsWindowsRenamesFolders;
    result = Extract(Update());
    fileStepFault = nullptr;
  }
  EXPECT_EQ(result.status, ExtractStatus::kFileInUse);
  EXPECT_EQ(result.subject, Plugins(kOldCoreFile));
  EXPECT_EQ(TakeSnapshot(plugins_), before);

  ASSERT_TRUE(Extract(Update()));
  ExpectInstalled(Update());
}

// ---- A write that fails halfway ----

// A staged copy that a killed install left and that something still holds: the entry that needs
// its name comes after the others have been written.
TEST_F(AllOrNothingTest, WriteFailingHalfwayKeepsTheEarlierInstallAndNamesTheFile) {
  const std::wstring leftover = Plugins(kOldLoader) + L".vq-new";
  WriteBytes(leftover, "held leftover");
  base::UniqueFile held(CreateFileW(leftover.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  std::vector<SnapshotItem> before = TakeSnapshot(plugins_);

  ExtractResult result = Extract(Update(20));

  EXPECT_EQ(result.status, ExtractStatus::kCannotWrite);
  EXPECT_EQ(result.subject, Plugins(kOldLoader));
  // The folder the install made for its own files is gone again.
  EXPECT_EQ(TakeSnapshot(plugins_), before);

  held.reset();
  ASSERT_TRUE(Extract(Update(20)));
  ExpectInstalled(Update(20));
}

// ---- A killed install ----

TEST_F(AllOrNothingTest, InstallKilledWhileWritingIsCompletedByTheNextOne) {
  std::wstring runner = ExtractRunnerPath();
  ASSERT_FALSE(runner.empty()) << "VQ_EXTRACT_RUNNER names the runner";
  std::vector<ZipEntry> entries = Update(600);
  WriteBytes(package_, BuildZip(entries));

  std::wstring command = L"\"" + runner + L"\" \"" + package_ + L"\" \"" + plugins_ + L"\"";
  STARTUPINFOW startup{sizeof startup};
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(vqtest::StartProcess(runner.c_str(), command.data(), nullptr, &startup, &started));
  base::UniqueHandle process(started.hProcess), thread(started.hThread);
  // Killed once the write pass is well under way: the hundredth file is staged, in the plug-in
  // folder's fresh sibling.
  std::wstring staged = Plugins(L"vorlin_yun_quillo_toolbar.vq-new\\core\\part0100.rb");
  DWORD deadline = GetTickCount() + 60000;
  while (GetFileAttributesW(staged.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount() < deadline &&
         WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT)
    Sleep(1);
  TerminateProcess(process.get(), 99);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  ASSERT_EQ(code, 99u) << "the install ended before it could be killed";
  bool leftovers = false;
  for (const SnapshotItem& item : TakeSnapshot(plugins_)) leftovers = leftovers || IsLeftoverName(item.path);
  ASSERT_TRUE(leftovers);
  EXPECT_EQ(ReadBytes(Plugins(kOldLoader)), "old loader");

  ASSERT_TRUE(ExtractZipPackage(Narrow(package_), PluginsAnsi(), nullptr));
  ExpectInstalled(entries);
  EXPECT_EQ(ReadBytes(Plugins(kOldCoreFile)), "# replaced\n");
}

// ---- Junctions ----

// A folder link: a junction where the system makes one. Wine 8 makes none, but it lists a Unix
// symbolic link to a folder as a reparse point, so there the link is one of those.
class FolderLink {
 public:
  FolderLink(const std::wstring& link, const std::wstring& target) : link_(link) {
    if (MakeJunction(target)) return;
    RemoveDirectoryW(link.c_str());
    unix_ = true;
    RunUnix(L"/bin/ln -s \"" + UnixPath(target) + L"\" \"" + UnixPath(link) + L"\"");
    WaitFor(true);
  }
  ~FolderLink() {
    if (!unix_) {
      RemoveDirectoryW(link_.c_str());
      return;
    }
    RunUnix(L"/bin/rm -f \"" + UnixPath(link_) + L"\"");
    WaitFor(false);
  }
  // As a listing of its folder shows it: Wine gives a search for the exact name the target's attributes.
  bool IsReparsePoint() const {
    size_t slash = link_.rfind(L'\\');
    WIN32_FIND_DATAW data{};
    base::UniqueFind find(FindFirstFileW((link_.substr(0, slash) + L"\\*").c_str(), &data));
    if (!find) return false;
    do {
      if (link_.compare(slash + 1, std::wstring::npos, data.cFileName) == 0)
        return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    } while (FindNextFileW(find.get(), &data));
    return false;
  }

 private:
  struct MountPoint {
    DWORD tag;
    WORD length, reserved, substituteOffset, substituteLength, printOffset, printLength;
    wchar_t names[1024];
  };

  bool MakeJunction(const std::wstring& target) {
    if (!CreateDirectoryW(link_.c_str(), nullptr)) return false;
    base::UniqueFile folder(CreateFileW(link_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    std::wstring substitute = L"\\??\\" + target;
    MountPoint point{};
    point.tag = IO_REPARSE_TAG_MOUNT_POINT;
    point.substituteLength = static_cast<WORD>(substitute.size() * 2);
    point.printOffset = static_cast<WORD>(point.substituteLength + 2);
    point.printLength = static_cast<WORD>(target.size() * 2);
    memcpy(point.names, substitute.c_str(), point.substituteLength);
    memcpy(reinterpret_cast<char*>(point.names) + point.printOffset, target.c_str(), point.printLength);
    point.length = static_cast<WORD>(8 + point.printOffset + point.printLength + 2);
    DWORD returned = 0;
    return folder && DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, &point, point.length + 8, nullptr, 0,
                                     &returned, nullptr);
  }

  // Wine's handle of a Unix process does not wait for it to end: the link comes when it comes.
  void WaitFor(bool present) const {
    for (DWORD deadline = GetTickCount() + 30000; GetTickCount() < deadline; Sleep(5))
      if ((GetFileAttributesW(link_.c_str()) != INVALID_FILE_ATTRIBUTES) == present && IsReparsePoint() == present) return;
  }

  static std::wstring UnixPath(const std::wstring& path) {
    using Convert = char* (*)(const wchar_t*);
    auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* unix = convert(path.c_str());
    std::wstring wide = unix ? base::FromUtf8(unix) : L"";
    HeapFree(GetProcessHeap(), 0, unix);
    return wide;
  }

  static void RunUnix(std::wstring command) {
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION started{};
    if (!vqtest::StartProcess(nullptr, command.data(), nullptr, &startup, &started)) return;
    base::UniqueHandle process(started.hProcess), thread(started.hThread);
    WaitForSingleObject(process.get(), 30000);
  }

  std::wstring link_;
  bool unix_ = false;
};

// The plug-in's folder itself a junction, and one inside it.
TEST_F(AllOrNothingTest, JunctionOnAWrittenPathIsRefusedAndItsTargetUntouched) {
  const std::wstring outside = root_ + L"\\outside";
  for (const std::wstring& linked :
       {std::wstring(L"vorlin_yun_quillo_toolbar"), std::wstring(L"vorlin_yun_quillo_toolbar\\linked")}) {
    SCOPED_TRACE(Narrow(linked));
    SetUp();
    RemoveTree(Plugins(linked));
    CreateFolders(outside);
    WriteBytes(outside + L"\\keep.rb", "outside the Plugins folder");
    std::vector<SnapshotItem> outsideBefore = TakeSnapshot(outside);
    FolderLink link(Plugins(linked), outside);
    ASSERT_TRUE(link.IsReparsePoint());

    std::vector<ZipEntry> entries = GoodEntries();
    std::string stored = Narrow(linked);
    for (char& c : stored)
      if (c == '\\') c = '/';
    entries.push_back(File(stored + "/keep.rb", "written through the link"));
    entries.push_back(File(stored + "/new.rb", "new through the link"));
    ExtractResult result = ExpectRefusedUnchanged(entries);

    EXPECT_EQ(result.status, ExtractStatus::kReparsePoint);
    EXPECT_EQ(result.subject, Plugins(linked));
    EXPECT_EQ(TakeSnapshot(outside), outsideBefore);
  }
}

}  // namespace
}  // namespace ziptest
