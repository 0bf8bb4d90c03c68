// Plugins folders as users have them: names the code page cannot hold and paths past MAX_PATH. The
// folder lock, the checks of where a handle leads and the opens they guard must agree on every one
// (Wine gives no final path of a handle past MAX_PATH, whatever the buffer).
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include <gtest/gtest.h>

#include "base/ansi_path.h"
#include "base/folder_lock.h"
#include "base/handles.h"
#include "base/own_item.h"
#include "base/reached_path.h"
#include "base/text.h"
#include "discovery/discovery_fixture.h"
#include "support/unix_link.h"

namespace {

const std::wstring kLockName = L"vorlin_yun_quillo_toolbar.vq-lock";

// Folders of 30 characters below the test folder until the path is at least length long.
std::wstring DeepFolder(const vqtest::TempFolder& temp, size_t length) {
  std::wstring folder = temp.path();
  for (wchar_t letter = L'a'; folder.size() < length; ++letter)
    folder += L"\\" + std::wstring(std::min<size_t>(30, length - folder.size() - 1), letter);
  return folder;
}

struct Place {
  const char* name;
  std::wstring (*folder)(const vqtest::TempFolder& temp);
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

// Each at a length of its own: the lock file reaches MAX_PATH from 226 characters on.
const Place kPlaces[] = {
    {"200 characters", [](const vqtest::TempFolder& t) { return DeepFolder(t, 200); }},
    {"230 characters", [](const vqtest::TempFolder& t) { return DeepFolder(t, 230); }},
    {"240 characters", [](const vqtest::TempFolder& t) { return DeepFolder(t, 240); }},
    {"259 characters", [](const vqtest::TempFolder& t) { return DeepFolder(t, 259); }},
    {"300 characters", [](const vqtest::TempFolder& t) { return DeepFolder(t, 300); }},
    {"outside the code page", [](const vqtest::TempFolder& t) { return t / L"Zo\u00EB\\\u0141ukasz\\\U0001F600"; }},
    {"outside the code page, 280 characters",
     [](const vqtest::TempFolder& t) { return DeepFolder(t, 250) + L"\\\uAE40\uBBFC\uC218\U00020000" + std::wstring(20, L'z'); }},
};

class LongFolderTest : public testing::TestWithParam<Place> {
 protected:
  void SetUp() override {
    folder_ = GetParam().folder(temp_);
    vqtest::MakeFolder(folder_);
  }
  void TearDown() override { base::handleAttributesSeam = nullptr; }
  std::wstring Lock() const { return folder_ + L"\\" + kLockName; }

  vqtest::TempFolder temp_;
  std::wstring folder_;
};

TEST_P(LongFolderTest, TheLockIsHeldAndGoesWithItsLastHolder) {
  {
    base::FolderLock lock = base::FolderLock::Take(folder_ + L"\\", kLockName);
    ASSERT_EQ(lock.state(), base::FolderLock::State::kHeld) << "error " << lock.error();
    EXPECT_TRUE(vqtest::ExistsWide(Lock()));
    base::FolderLock again = base::FolderLock::Take(folder_, kLockName);
    EXPECT_TRUE(again) << "the same process takes it again";
  }
  EXPECT_FALSE(vqtest::ExistsWide(Lock())) << "a lock file stayed that nobody holds";
}

TEST_P(LongFolderTest, ALockFileACrashLeftIsTakenOverAndGoes) {
  vqtest::MakeFile(Lock());
  {
    base::FolderLock lock = base::FolderLock::Take(folder_, kLockName);
    EXPECT_TRUE(lock) << "error " << lock.error();
  }
  EXPECT_FALSE(vqtest::ExistsWide(Lock()));
}

// As Windows shows a link planted under the lock's name (the lock file is the only file the take
// checks): the lock is refused, and a file its open made a moment ago goes again, while one that
// was there before is not touched.
std::optional<DWORD> FilesShownAsLinks(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return FILE_ATTRIBUTE_REPARSE_POINT;
}

TEST_P(LongFolderTest, ALockThatLeadsElsewhereIsRefusedAndLeavesNoFileOfItsOwn) {
  base::handleAttributesSeam = FilesShownAsLinks;
  {
    base::FolderLock lock = base::FolderLock::Take(folder_, kLockName);
    EXPECT_EQ(lock.state(), base::FolderLock::State::kFailed);
    EXPECT_EQ(lock.error(), base::kLeadsElsewhere);
  }
  EXPECT_FALSE(vqtest::ExistsWide(Lock())) << "the lock's own new file was left";
  vqtest::MakeFile(Lock());
  EXPECT_FALSE(base::FolderLock::Take(folder_, kLockName));
  EXPECT_TRUE(vqtest::ExistsWide(Lock())) << "a file that was there before is not the lock's to delete";
}

// What the install and the uninstall open below the folder is its own at every length, and a link
// on the way is still seen.
TEST_P(LongFolderTest, ItemsBelowReachTheirOwnPathsAndALinkStillLeadsElsewhere) {
  const std::wstring sub = folder_ + L"\\vorlin_yun_quillo_toolbar";
  const std::wstring file = sub + L"\\main.rb";
  vqtest::MakeFile(file);
  vqtest::MakeFile(temp_ / L"outside\\main.rb");
  std::optional<base::ResolvedFolder> root = base::ResolvedFolder::Resolve(folder_);
  ASSERT_TRUE(root);

  EXPECT_TRUE(base::OpenOwnToMove(*root, file));
  // The extraction's code-page paths, wherever the code page holds them.
  if (const std::optional<std::string> ansi = base::ToAnsi(sub)) {
    EXPECT_TRUE(base::HoldOwnFolder(*root, *ansi));
    EXPECT_TRUE(base::CreateOwnNew(*root, *ansi + "\\new.rb"));
    EXPECT_TRUE(base::OpenOwnToMove(*root, *ansi + "\\main.rb"));
  }
  base::UniqueFile itself(CreateFileW((L"\\\\?\\" + folder_).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ASSERT_TRUE(itself);
  EXPECT_TRUE(root->IsItself(itself.get()));
  EXPECT_TRUE(root->ReachesInside(itself.get()));

  ASSERT_TRUE(vqtest::MakeUnixLink(folder_ + L"\\linked", temp_ / L"outside"));
  const base::CheckedOpen linked = base::OpenOwnToMove(*root, folder_ + L"\\linked\\main.rb");
  EXPECT_FALSE(linked);
  EXPECT_TRUE(linked.elsewhere);
  ASSERT_TRUE(vqtest::SwapFolderForLink(sub, temp_ / L"moved", temp_ / L"outside"));
  const base::CheckedOpen swapped = base::OpenOwnToMove(*root, file);
  EXPECT_FALSE(swapped);
  EXPECT_TRUE(swapped.elsewhere) << "a folder swapped for a link after the resolving";
  // Wine removes no link to a folder itself: they go from outside.
  EXPECT_TRUE(vqtest::RemoveUnixLink(folder_ + L"\\linked"));
  EXPECT_TRUE(vqtest::RemoveUnixLink(sub));
}

INSTANTIATE_TEST_SUITE_P(Places, LongFolderTest, testing::ValuesIn(kPlaces),
                         [](const testing::TestParamInfo<Place>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The one reader that takes a code-page path only (the extraction's) gets one wherever the system
// has it: the path itself, or its short form.
TEST(AnsiPathToRead, ThePathOrItsShortFormOrNothing) {
  vqtest::TempFolder temp;
  const std::wstring plain = temp / L"Temp\\vorlin_yun_quillo_toolbar.tmp";
  const std::wstring chinese = temp / L"张三\\vorlin_yun_quillo_toolbar.tmp";
  const std::wstring outside = temp / L"Zo\u00EB\\\U00020000\\vorlin_yun_quillo_toolbar.tmp";
  const std::wstring longNames = DeepFolder(temp, 280) + L"\\vorlin_yun_quillo_toolbar.tmp";
  // Names of 8.3 form already: the short form is the path itself, still too long.
  std::wstring shortNames = temp.path();
  while (shortNames.size() < 270) shortNames += L"\\abcdefgh";
  shortNames += L"\\pkg.tmp";
  for (const std::wstring& path : {plain, chinese, outside, longNames, shortNames}) vqtest::MakeFile(path);

  EXPECT_EQ(base::AnsiPathToRead(plain), base::ToAnsi(plain));
  EXPECT_EQ(base::AnsiPathToRead(chinese), base::ToAnsi(chinese)) << "what the code page holds is taken as it is";
  for (const std::wstring* path : {&outside, &longNames}) {
    SCOPED_TRACE(testing::Message() << path->size() << " units");
    const std::optional<std::string> ansi = base::AnsiPathToRead(*path);
    ASSERT_TRUE(ansi);
    EXPECT_LT(ansi->size(), size_t{MAX_PATH});
    base::UniqueFile opened(CreateFileA(ansi->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(opened) << "the code-page interface opens it by that name";
  }
  EXPECT_FALSE(base::AnsiPathToRead(shortNames));
  EXPECT_FALSE(base::AnsiPathToRead(temp / L"missing\\Zo\u00EB.tmp"));
}

}  // namespace
