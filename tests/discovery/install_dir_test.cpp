/*
 * Runs GetSketchUpInstallDir against real registry values and real files, asking each layout for
 * the folder (false) and for the path of the program (true). A test creates files below the
 * fixture's temporary folder, stores that folder as the version's InstallLocation and compares the
 * answers with text built from the same folder. The registry key outlives a test, so the fixture
 * removes it both before and after each one.
 */
#include "discovery/install_dir.h"

#include <gtest/gtest.h>

#include "discovery/discovery_fixture.h"

namespace {

const wchar_t kEntry[] = L"SketchUp 2024";

class InstallDirTest : public testing::Test {
 protected:
  void SetUp() override { vqtest::RemoveSketchUpKey(); }
  void TearDown() override { vqtest::RemoveSketchUpKey(); }
  vqtest::TempFolder temp_;
};

enum class Program { Direct, InSubfolder, Both, SubfolderWithoutProgram };

struct LayoutCase {
  const char* name;
  Program program;
  const wchar_t* dirSuffix;  // what the installation folder answers after the registry value
};

TEST_F(InstallDirTest, FollowsTheProgramOneFolderDown) {
  const LayoutCase cases[] = {
      {"program in the folder", Program::Direct, L""},
      {"program in SketchUp sub-folder", Program::InSubfolder, L"SketchUp\\"},
      {"program in both", Program::Both, L"SketchUp\\"},
      {"empty SketchUp sub-folder", Program::SubfolderWithoutProgram, L""},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The enum's number becomes part of the folder name, so rows never share files: Both works in
    // "Apps 2\" and cannot see what InSubfolder left in "Apps 1\".
    const std::wstring dir = temp_ / (std::wstring(L"Apps ") + std::to_wstring(static_cast<int>(c.program))) + L"\\";
    // SubfolderWithoutProgram gets the program at the top as well, so its empty sub-folder is a
    // decoy that must not be followed.
    if (c.program != Program::InSubfolder) vqtest::MakeFile(dir + L"SketchUp.exe");
    if (c.program == Program::InSubfolder || c.program == Program::Both) vqtest::MakeFile(dir + L"SketchUp\\SketchUp.exe");
    if (c.program == Program::SubfolderWithoutProgram) vqtest::MakeFolder(dir + L"SketchUp");
    vqtest::SetInstallLocation(kEntry, dir);

    EXPECT_EQ(GetSketchUpInstallDir(kEntry, false), dir + c.dirSuffix);
    EXPECT_EQ(GetSketchUpInstallDir(kEntry, true), dir + c.dirSuffix + L"SketchUp.exe");
  }
}

TEST_F(InstallDirTest, AValueWithoutBackslashRunsTogetherWithWhatFollows) {
  // "...\Apps" + "SketchUp\SketchUp.exe" names a sibling folder, which is then followed.
  const std::wstring value = temp_ / L"Apps";
  vqtest::MakeFile(value + L"SketchUp\\SketchUp.exe");
  vqtest::SetInstallLocation(kEntry, value);
  EXPECT_EQ(GetSketchUpInstallDir(kEntry, false), value + L"SketchUp\\");
  EXPECT_EQ(GetSketchUpInstallDir(kEntry, true), value + L"SketchUp\\SketchUp.exe");

  // Nothing exists under this name, yet the path is still returned: a missing program does not
  // empty the answer.
  vqtest::SetInstallLocation(kEntry, temp_ / L"Other");
  EXPECT_EQ(GetSketchUpInstallDir(kEntry, true), temp_ / L"OtherSketchUp.exe");
}

TEST_F(InstallDirTest, UnusableRegistryDataGivesEmptyText) {
  struct Case {
    const char* name;
    void (*setUp)();
  };
  const Case cases[] = {
      {"no SketchUp key", [] {}},
      {"version key only", [] { vqtest::AddVersionKey(kEntry); }},
      {"InstallLocation without default value", [] { vqtest::AddInstallLocationKey(kEntry); }},
      {"empty default value", [] { vqtest::SetInstallLocation(kEntry, L""); }},
      {"value longer than any path",
       [] { vqtest::SetInstallLocation(kEntry, L"C:\\" + std::wstring(40000, L'a') + L"\\"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test, not once per row, so a key left by one row would otherwise reach
    // the next.
    vqtest::RemoveSketchUpKey();
    c.setUp();
    EXPECT_EQ(GetSketchUpInstallDir(kEntry, false), L"");
    EXPECT_EQ(GetSketchUpInstallDir(kEntry, true), L"");
  }
}

TEST_F(InstallDirTest, ReadsLongFoldersWhole) {
  for (size_t length : {129u, 130u, 200u}) {
    SCOPED_TRACE(testing::Message() << length << " characters");
    std::wstring dir = temp_ / L"";
    // Pads to the exact length: after a 40-character prefix, 129 takes 88 letters and the final
    // backslash. The prefix must be shorter than the length, because the subtraction is unsigned.
    dir += std::wstring(length - dir.size() - 1, L'L') + L"\\";
    ASSERT_EQ(dir.size(), length);
    vqtest::MakeFile(dir + L"SketchUp\\SketchUp.exe");
    vqtest::SetInstallLocation(kEntry, dir);

    EXPECT_EQ(GetSketchUpInstallDir(kEntry, false), dir + L"SketchUp\\");
    EXPECT_EQ(GetSketchUpInstallDir(kEntry, true), dir + L"SketchUp\\SketchUp.exe");
    vqtest::RemoveTree(dir);
  }
}

TEST_F(InstallDirTest, TheTextEndsAtTheFirstNullOrWithTheValue) {
  const std::wstring dir = temp_ / L"Apps\\";
  vqtest::MakeFile(dir + L"SketchUp.exe");

  // The explicit count of 5 keeps the null and the four letters behind it; without it the literal
  // would end at once and add nothing.
  const std::wstring withTail = dir + std::wstring(L"\0junk", 5);
  vqtest::SetInstallLocationBytes(kEntry, withTail.c_str(), static_cast<DWORD>((withTail.size() + 1) * 2), REG_SZ);
  EXPECT_EQ(GetSketchUpInstallDir(kEntry, false), dir);

  // Stored without its null, and of another type: read as text all the same.
  vqtest::SetInstallLocationBytes(kEntry, dir.c_str(), static_cast<DWORD>(dir.size() * 2), REG_BINARY);
  EXPECT_EQ(GetSketchUpInstallDir(kEntry, true), dir + L"SketchUp.exe");
}

}  // namespace
