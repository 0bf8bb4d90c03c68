/*
 * Checks which SketchUp versions are found and how they reach the list box, against real registry
 * keys and folders. FindRegistryVersions and FindFolderVersions return names;
 * ListVersionsFromRegistry shows the registry's versions and, when there are none, falls back to
 * the per-user folders, then the all-users folders, then a message in the frame's caption.
 * ListVersionsFromFolders and SwitchVersionListing fill the list from one root. The tests share
 * one registry key and the process's variables, so the fixture resets them before each test, and
 * the tests cannot run at the same time on one registry.
 */
#include "discovery/version_list.h"
#include "discovery/version_list_box.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "discovery/discovery_fixture.h"
#include "discovery/install_dir.h"
#include "support/kit_environment.h"
#include "ui/drawn.h"
#include "ui/form.h"
#include "base/handles.h"
#include "base/text.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

const wchar_t kFrameCaption[] = L"选择草图版本";
const wchar_t kNothingFound[] = L"请先安装草图大师";

// The initializer registers the environment before main starts the tests. GoogleTest owns the
// object from then on and deletes it, so nothing here may.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new vqtest::KitEnvironment);

class VersionListTest : public testing::Test {
 protected:
  void SetUp() override {
    // TearDown removes the key as well, but a run that died would have skipped that and left its
    // versions to be found here.
    vqtest::RemoveSketchUpKey();
    vqtest::SetVariable(L"APPDATA", temp_ / L"Roaming");
    vqtest::SetVariable(L"ALLUSERSPROFILE", temp_ / L"ProgramData");
    // The version frame on a hidden form of the kit, as a page holds it.
    ui::FormSpec design;
    design.name = L"Versions";
    design.width = design.height = 300;
    design.style = WS_POPUP;
    form_ = ui::CreateForm(design);
    ASSERT_NE(form_, nullptr);
    frame_ = ui::AddFrame(*form_, 104, 11, 15, 200, 210, kFrameCaption, L"Microsoft YaHei,9,0");
  }
  void TearDown() override {
    // A failed assertion in SetUp skips the test but not TearDown, so the form may be null here.
    if (form_) DestroyWindow(form_->hwnd);
    vqtest::RemoveSketchUpKey();
  }

  // The result ends in a backslash, so callers append a name directly.
  std::wstring RootFolder(DataRoot root) const {
    return temp_ / (root == DataRoot::kPerUser ? L"Roaming\\SketchUp\\" : L"ProgramData\\SketchUp\\");
  }
  void AddVersionFolder(DataRoot root, const std::wstring& name) const { vqtest::MakeFolder(RootFolder(root) + name); }
  // A registry version whose installation folder holds the program; returns that folder.
  std::wstring AddInstalledVersion(const std::wstring& entry) const {
    const std::wstring dir = temp_ / (L"Apps\\" + entry + L"\\");
    vqtest::MakeFile(dir + L"SketchUp.exe");
    vqtest::SetInstallLocation(entry, dir);
    return dir;
  }

  vqtest::TempFolder temp_;
  vqtest::ListWindow window_;
  ui::Form* form_ = nullptr;
  ui::Drawn* frame_ = nullptr;
};

TEST_F(VersionListTest, RegistryNamesMustHoldSketchUpAsWritten) {
  // Each entry gets a folder with the program in it, so only the name can decide. The match
  // respects case, which drops "Sketchup 2020" and "SKETCHUP 2019", and may lie anywhere, which
  // keeps "Viewer for SketchUp".
  for (const wchar_t* entry : {L"SketchUp 2021", L"SketchUp 2022", L"Sketchup 2020", L"SKETCHUP 2019",
                               L"Viewer for SketchUp", L"LayOut 2022"})
    AddInstalledVersion(entry);
  AddVersionFolder(DataRoot::kPerUser, L"SketchUp 2017");  // no fallback while the registry has versions

  EXPECT_THAT(FindRegistryVersions(), UnorderedElementsAre(L"SketchUp 2021", L"SketchUp 2022", L"Viewer for SketchUp"));
  ListVersionsFromRegistry(window_.list(), *frame_);
  // The order is certain here because the list box sorts; the search itself is compared without
  // regard to order.
  EXPECT_THAT(window_.Items(), ElementsAre(L"SketchUp 2021", L"SketchUp 2022", L"Viewer for SketchUp"));
  EXPECT_EQ(window_.Selection(), 0);
  EXPECT_EQ(frame_->caption, kFrameCaption);
}

TEST_F(VersionListTest, FollowsAProgramInASketchUpSubfolder) {
  const std::wstring dir = temp_ / L"Apps\\SketchUp 2024\\";
  // The registry value names the folder above, and no program lies directly in it.
  vqtest::MakeFile(dir + L"SketchUp\\SketchUp.exe");
  vqtest::SetInstallLocation(L"SketchUp 2024", dir);
  EXPECT_THAT(FindRegistryVersions(), ElementsAre(L"SketchUp 2024"));
}

TEST_F(VersionListTest, ReadsTheSixtyFourBitView) {
  // A 32-bit installer's keys land in the other view, which this program does not read.
  const std::wstring dir = temp_ / L"Apps\\SketchUp 2016\\";
  vqtest::MakeFile(dir + L"SketchUp.exe");
  {
    base::UniqueKey key;
    // The fixture's helpers write to the default view, so the key is made by hand with the flag
    // for the 32-bit one.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SketchUp\\SketchUp 2016\\InstallLocation", 0, nullptr, 0,
                              KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()),
                             static_cast<DWORD>((dir.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  AddInstalledVersion(L"SketchUp 2023");

  EXPECT_THAT(FindRegistryVersions(), ElementsAre(L"SketchUp 2023"));
  EXPECT_EQ(GetSketchUpInstallDir(L"SketchUp 2016", false), L"");
  // RegDeleteKeyExW refuses a key that has sub-keys, so InstallLocation goes first. TearDown works
  // on the default view and would not reach these.
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SketchUp\\SketchUp 2016\\InstallLocation", KEY_WOW64_32KEY, 0);
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SketchUp\\SketchUp 2016", KEY_WOW64_32KEY, 0);
}

TEST_F(VersionListTest, FindsVersionsInstalledInLongFolders) {
  for (size_t length : {129u, 200u}) {
    SCOPED_TRACE(testing::Message() << length << " characters");
    vqtest::RemoveSketchUpKey();
    std::wstring dir = temp_ / L"";
    // Fills up to exactly the wanted length, final backslash included: with 40 units so far and
    // 129 wanted, 88 letters and the backslash are added.
    dir += std::wstring(length - dir.size() - 1, L'L') + L"\\";
    vqtest::MakeFile(dir + L"SketchUp.exe");
    vqtest::SetInstallLocation(L"SketchUp 2025", dir);
    // Shows that the path comes back whole; a cut one could also make the search fail, but would
    // not say why.
    ASSERT_EQ(GetSketchUpInstallDir(L"SketchUp 2025", false), dir);
    EXPECT_THAT(FindRegistryVersions(), ElementsAre(L"SketchUp 2025"));
  }
}

// Through the wide interface, whatever characters the folders' names hold and however deep they lie
// (Wine gives "?" for a character the code page lacks, and a code-page search then finds nothing).
TEST_F(VersionListTest, FindsVersionsWhereverTheirFoldersLie) {
  std::wstring deep;
  // Nine names of 30 letters and a backslash make 279 units, more than MAX_PATH (260) even before
  // the temporary folder is put in front.
  for (int i = 0; i < 9; ++i) deep += std::wstring(30, static_cast<wchar_t>(L'a' + i)) + L"\\";
  // The characters written with \U lie beyond 16 bits and take two UTF-16 units each, so code that
  // handles single units could split them.
  const std::wstring places[] = {L"SketchUp \u0E01\\", L"Zo\u00EB\\", L"\uAE40\uBBFC\uC218\\", L"\U00020000\\",
                                 L"x\U0001F600\\", deep};
  for (const std::wstring& place : places) {
    // The unit before the final backslash tells the places apart in a failure; for a pair it is
    // the second half, 56832 for U+1F600.
    SCOPED_TRACE(testing::Message() << place.size() << " units, last " << int(place[place.size() - 2]));
    vqtest::RemoveSketchUpKey();
    const std::wstring dir = temp_ / (L"Apps\\" + place);
    vqtest::MakeFile(dir + L"SketchUp.exe");
    vqtest::SetInstallLocation(L"SketchUp 2025", dir);
    EXPECT_THAT(FindRegistryVersions(), ElementsAre(L"SketchUp 2025"));

    // The same place now serves as the data folder, so the folder search has to pass through the
    // difficult name as well.
    const std::wstring data = temp_ / (L"Profiles\\" + place + L"Roaming");
    vqtest::MakeFolder(data + L"\\SketchUp\\SketchUp 2021");
    vqtest::SetVariable(L"APPDATA", data);
    EXPECT_THAT(FindFolderVersions(DataRoot::kPerUser), ElementsAre(L"SketchUp 2021"));
  }
}

// Each way a registry version can be unusable; alone, it leaves the folder method to answer.
struct SkippedCase {
  const char* name;
  // A plain function pointer, so the lambdas below cannot capture anything; they get the temporary
  // folder's path, without a final backslash, as their argument.
  void (*setUp)(const std::wstring& temp);
};

class SkippedVersionTest : public VersionListTest, public testing::WithParamInterface<SkippedCase> {};

TEST_P(SkippedVersionTest, IsLeftOutAndTheFoldersAnswer) {
  GetParam().setUp(temp_.path());
  EXPECT_THAT(FindRegistryVersions(), IsEmpty());

  // Added only after the registry search came back empty, so the listed name can have come from
  // nowhere but the folders.
  AddVersionFolder(DataRoot::kPerUser, L"SketchUp 2017");
  ListVersionsFromRegistry(window_.list(), *frame_);
  EXPECT_THAT(window_.Items(), ElementsAre(L"SketchUp 2017"));
  EXPECT_EQ(window_.Selection(), 0);
}

TEST_P(SkippedVersionTest, IsLeftOutBesideAGoodOne) {
  GetParam().setUp(temp_.path());
  AddInstalledVersion(L"SketchUp 2023");
  // One usable registry version is enough to keep the folders out, so 2017 must not appear beside
  // 2023.
  AddVersionFolder(DataRoot::kPerUser, L"SketchUp 2017");
  ListVersionsFromRegistry(window_.list(), *frame_);
  EXPECT_THAT(window_.Items(), ElementsAre(L"SketchUp 2023"));
}

INSTANTIATE_TEST_SUITE_P(
    Registry, SkippedVersionTest,
    testing::Values(
        SkippedCase{"folder deleted",
                    [](const std::wstring& temp) {
                      const std::wstring dir = temp + L"\\Gone\\";
                      vqtest::MakeFile(dir + L"SketchUp.exe");
                      vqtest::SetInstallLocation(L"SketchUp 2021", dir);
                      // The registry value stays behind and names a folder that is gone.
                      vqtest::RemoveTree(temp + L"\\Gone");
                    }},
        SkippedCase{"no InstallLocation", [](const std::wstring&) { vqtest::AddVersionKey(L"SketchUp 2021"); }},
        SkippedCase{"no default value", [](const std::wstring&) { vqtest::AddInstallLocationKey(L"SketchUp 2021"); }},
        SkippedCase{"empty value", [](const std::wstring&) { vqtest::SetInstallLocation(L"SketchUp 2021", L""); }}),
    [](const testing::TestParamInfo<SkippedCase>& info) {
      std::string name = info.param.name;
      // GoogleTest takes only letters, digits and underscores in these names, so "folder deleted"
      // becomes "folder_deleted".
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

// The fallback order: per-user folders, then all-users folders, then the frame's message.
struct FallbackCase {
  const char* name;
  // Adds an entry that is fully installed but has the wrong name, so the key exists and still
  // yields no version.
  bool registryKeyWithoutVersions;
  std::vector<std::wstring> perUser;
  std::vector<std::wstring> allUsers;
  // In the list box's sorted order; empty means that the frame's message is expected instead.
  std::vector<std::wstring> listed;
};

class FallbackTest : public VersionListTest, public testing::WithParamInterface<FallbackCase> {};

TEST_P(FallbackTest, ListsTheFirstRootWithVersions) {
  const FallbackCase& c = GetParam();
  if (c.registryKeyWithoutVersions) AddInstalledVersion(L"LayOut 2022");
  vqtest::MakeFolder(RootFolder(DataRoot::kAllUsers));  // the all-users root exists; the per-user one only with versions
  for (const std::wstring& name : c.perUser) AddVersionFolder(DataRoot::kPerUser, name);
  for (const std::wstring& name : c.allUsers) AddVersionFolder(DataRoot::kAllUsers, name);

  ListVersionsFromRegistry(window_.list(), *frame_);

  EXPECT_EQ(window_.Items(), c.listed);
  if (c.listed.empty()) {
    EXPECT_EQ(window_.Selection(), LB_ERR);
    EXPECT_EQ(frame_->caption, kNothingFound);
  } else {
    EXPECT_EQ(window_.Selection(), 0);
    EXPECT_EQ(frame_->caption, kFrameCaption);
  }
}

// Roots are not merged: in the first row 2018 stays out because the per-user root already has
// versions. That row also gives 2021 before 2019 and expects them sorted.
INSTANTIATE_TEST_SUITE_P(
    Folders, FallbackTest,
    testing::Values(FallbackCase{"per_user_first", false, {L"SketchUp 2021", L"SketchUp 2019"}, {L"SketchUp 2018"},
                                 {L"SketchUp 2019", L"SketchUp 2021"}},
                    FallbackCase{"all_users_next", false, {}, {L"SketchUp 2018"}, {L"SketchUp 2018"}},
                    FallbackCase{"registry_without_versions", true, {}, {L"SketchUp 2018"}, {L"SketchUp 2018"}},
                    FallbackCase{"nothing_anywhere", false, {}, {}, {}},
                    FallbackCase{"registry_key_and_nothing_else", true, {}, {}, {}}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

TEST_F(VersionListTest, FolderMethodListsOnlyVersionDirectories) {
  AddVersionFolder(DataRoot::kPerUser, L"SketchUp 2021");
  AddVersionFolder(DataRoot::kPerUser, L"SketchUp 草图 2022");
  // A bare "SketchUp" and "SketchUp2020" are left out: the name has to go on with a space.
  AddVersionFolder(DataRoot::kPerUser, L"SketchUp");
  AddVersionFolder(DataRoot::kPerUser, L"SketchUp2020");
  AddVersionFolder(DataRoot::kPerUser, L"LayOut 2021");
  AddVersionFolder(DataRoot::kPerUser, L"SketchUp \u0E01");  // outside the code page: its name comes back whole
  // The name fits, but this is a file and only directories count.
  vqtest::MakeFile(RootFolder(DataRoot::kPerUser) + L"SketchUp 2019");
  // Must be gone afterwards, since the listing replaces what the box held.
  window_.Add(L"stale entry");

  EXPECT_THAT(FindFolderVersions(DataRoot::kPerUser),
              UnorderedElementsAre(L"SketchUp 2021", L"SketchUp 草图 2022", L"SketchUp \u0E01"));
  ListVersionsFromFolders(window_.list(), DataRoot::kPerUser);
  EXPECT_THAT(window_.Items(), ElementsAre(L"SketchUp 2021", L"SketchUp \u0E01", L"SketchUp 草图 2022"));
  EXPECT_EQ(window_.Selection(), 0);
}

TEST_F(VersionListTest, FolderMethodEmptiesTheListWhenItFindsNothing) {
  AddVersionFolder(DataRoot::kPerUser, L"SketchUp 2021");
  window_.Add(L"stale entry");
  // Without a selection beforehand, the LB_ERR below would prove nothing.
  SendMessageW(window_.list(), LB_SETCURSEL, 0, 0);

  ListVersionsFromFolders(window_.list(), DataRoot::kAllUsers);  // that root does not even exist
  EXPECT_THAT(window_.Items(), IsEmpty());
  EXPECT_EQ(window_.Selection(), LB_ERR);
}

// Without its variable a root is no folder at all: not the root of the current drive, even when
// versions lie there.
TEST_F(VersionListTest, AMissingVariableSearchesNothing) {
  wchar_t previous[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  // On the temporary folder's drive, where a path starting with "\SketchUp" would lead once the
  // current directory is moved there.
  const std::wstring root = temp_.path().substr(0, 2) + L"\\SketchUp";
  // The folder is deleted whole below, so one that was there before must stop the test.
  ASSERT_FALSE(vqtest::ExistsWide(root));
  vqtest::MakeFolder(root + L"\\SketchUp 2031");
  vqtest::SetVariable(L"APPDATA", L"");
  vqtest::SetVariable(L"ALLUSERSPROFILE", L"");

  ASSERT_TRUE(SetCurrentDirectoryW(temp_.path().c_str()));
  const std::vector<std::wstring> perUser = FindFolderVersions(DataRoot::kPerUser);
  const std::vector<std::wstring> allUsers = FindFolderVersions(DataRoot::kAllUsers);
  // The results are already held, so the directory is restored and the decoy removed before
  // anything is judged. The fixture could not delete its folder while it is the current directory.
  SetCurrentDirectoryW(previous);
  vqtest::RemoveTree(root);
  EXPECT_THAT(perUser, IsEmpty());
  EXPECT_THAT(allUsers, IsEmpty());
}

TEST_F(VersionListTest, SwitchingAlternatesPerUserAndAllUsers) {
  AddVersionFolder(DataRoot::kPerUser, L"SketchUp 2021");
  AddVersionFolder(DataRoot::kAllUsers, L"SketchUp 2018");
  // Names the root the next call will list; each call lists it and then turns the variable to the
  // other root.
  DataRoot toggle = DataRoot::kPerUser;

  SwitchVersionListing(window_.list(), toggle);
  EXPECT_THAT(window_.Items(), ElementsAre(L"SketchUp 2021"));
  EXPECT_EQ(toggle, DataRoot::kAllUsers);

  SwitchVersionListing(window_.list(), toggle);
  EXPECT_THAT(window_.Items(), ElementsAre(L"SketchUp 2018"));
  EXPECT_EQ(window_.Selection(), 0);
  EXPECT_EQ(toggle, DataRoot::kPerUser);

  SwitchVersionListing(window_.list(), toggle);
  EXPECT_THAT(window_.Items(), ElementsAre(L"SketchUp 2021"));
  EXPECT_EQ(toggle, DataRoot::kAllUsers);
}

TEST_F(VersionListTest, SwitchingToAnEmptyRootLeavesAnEmptyList) {
  AddVersionFolder(DataRoot::kPerUser, L"SketchUp 2021");
  DataRoot toggle = DataRoot::kPerUser;
  SwitchVersionListing(window_.list(), toggle);
  // The second call lists the all-users root, which does not exist. It does not fall back to the
  // versions shown before, and the toggle still turns, so two calls bring it back to per-user.
  SwitchVersionListing(window_.list(), toggle);
  EXPECT_THAT(window_.Items(), IsEmpty());
  EXPECT_EQ(window_.Selection(), LB_ERR);
  EXPECT_EQ(toggle, DataRoot::kPerUser);
}

}  // namespace
