// The environment check's report, as a table of situations. The same source runs under code
// page 936 and under 1252: the findings must read the same under both.
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "maintenance/environment_check.h"

namespace {

// Gives BuildEnvironmentReport a table of situations as plain values and compares the complete
// report text. Each row's expected text is put together from the sentences below, which begin with
// the separator so that a row adds only the number in front. The parameterized test copies a row
// into the inputs, and the row's description becomes part of the test's name. A separate test
// confirms the process's code page, on which the value of the whole run depends.
const std::wstring kPath = L"、草图大师所在路径包含中文文件夹，请重新安装";
const std::wstring kUser = L"、计算机用户名有中文，请勿安装到插件目录1(助手安装会自动判断)";
const std::wstring kUserFolder1 = L"、计算机用户名有中文，插件目录1已装VorlinQuillo安装器，需卸载并装至插件目录2";
const std::wstring kBoth = L"、两个插件目录都装有VorlinQuillo安装器，将导致无法加载，请卸载并重新安装";
// The rows expect this for 2017 itself too; 2018 is the first year that passes.
const std::wstring kOld = L"、当前草图版本过低，可能不兼容，建议草图大师2017以上版本";
const std::wstring kOutsideCodePage = L"、插件目录的路径中含有当前系统代码页无法表示的字符，本程序无法安装到该目录";
const std::wstring kTooLong = L"、插件目录的路径过长，本程序无法安装到该目录";
// Follows each finding, the last one included, so a report is either empty or ends with a blank
// line.
const std::wstring kEnd = L"\r\n\r\n";

// Rows fill the fields by position, so a new field belongs at the end, with a default, or the
// existing rows shift.
struct Case {
  const char* name;
  // The year comes from the end of this text: the last four characters of "SketchUp 2021" give
  // 2021, while those of "SketchUp 8" are "Up 8" and count as 0.
  std::wstring entry;
  std::wstring installDir;
  std::wstring userName;
  bool inFolder1;
  bool inFolder2;
  std::wstring expected;
  // Lets the second reading of the name differ from the first: with bob, then 张三, only the folder
  // 1 finding is expected. Since empty means "the same", a second reading that fails after a good
  // first one cannot be written as a row.
  std::wstring userNameAgain = L"";  // empty: the same as userName
  InstallFolderFault installFolder = InstallFolderFault::kNone;
};

const std::wstring kAsciiDir = L"C:\\Program Files\\SketchUp\\SketchUp 2021\\";

// Findings keep a fixed order (path, user name, folder 1, both folders, version, install folder)
// and are numbered only as they occur: with bob, both folders and 2016, kBoth is 1 and kOld is 2.
// The strings used here must stay defined above the table, because objects at namespace scope are
// initialized from top to bottom.
const Case kCases[] = {
    {"all clear: ASCII name, plug-in only in folder 2, ASCII path, 2021", L"SketchUp 2021", kAsciiDir, L"bob",
     false, true, L""},
    {"Chinese installation path alone", L"SketchUp 2021", L"D:\\软件\\SketchUp 2021\\", L"bob", false, false,
     L"1" + kPath + kEnd},
    {"accented Latin letter in the path counts too", L"SketchUp 2021", L"D:\\Café\\SketchUp\\", L"bob", false,
     false, L"1" + kPath + kEnd},
    {"Chinese user name, plug-in not in folder 1", L"SketchUp 2021", kAsciiDir, L"张三", false, true,
     L"1" + kUser + kEnd},
    {"user name read again for the third check", L"SketchUp 2021", kAsciiDir, L"bob", true, false,
     L"1" + kUserFolder1 + kEnd, L"张三"},
    {"plug-in in both folders, ASCII name", L"SketchUp 2021", kAsciiDir, L"bob", true, true, L"1" + kBoth + kEnd},
    {"old version alone", L"SketchUp 2016", kAsciiDir, L"bob", false, false, L"1" + kOld + kEnd},
    {"SketchUp 2017 is still too old", L"SketchUp 2017", kAsciiDir, L"bob", true, false, L"1" + kOld + kEnd},
    {"SketchUp 2018 passes", L"SketchUp 2018", kAsciiDir, L"bob", true, false, L""},
    {"SketchUp 8 reads as year 0", L"SketchUp 8", L"C:\\Program Files\\Google\\Google SketchUp 8\\", L"bob", false,
     false, L"1" + kOld + kEnd},
    {"an entry shorter than four characters is read whole", L"8", kAsciiDir, L"bob", false, false,
     L"1" + kOld + kEnd},
    {"listed by the folder method: no installation folder passes check 1", L"SketchUp 2021", L"", L"bob", false,
     true, L""},
    {"failed user-name query passes checks 2 and 3", L"SketchUp 2021", kAsciiDir, L"", true, false, L""},
    {"Chinese name, plug-in in folder 1 of 2016", L"SketchUp 2016", kAsciiDir, L"张三", true, false,
     L"1" + kUser + kEnd + L"2" + kUserFolder1 + kEnd + L"3" + kOld + kEnd},
    {"Chinese name, plug-in in both folders", L"SketchUp 2021", kAsciiDir, L"张三", true, true,
     L"1" + kUser + kEnd + L"2" + kUserFolder1 + kEnd + L"3" + kBoth + kEnd},
    {"Chinese name, both folders, 2017", L"SketchUp 2017", kAsciiDir, L"张三", true, true,
     L"1" + kUser + kEnd + L"2" + kUserFolder1 + kEnd + L"3" + kBoth + kEnd + L"4" + kOld + kEnd},
    {"all five", L"SketchUp 2015", L"D:\\草图大师\\", L"张三", true, true,
     L"1" + kPath + kEnd + L"2" + kUser + kEnd + L"3" + kUserFolder1 + kEnd + L"4" + kBoth + kEnd + L"5" + kOld +
         kEnd},
    // The install would refuse the folder it chooses: never "all clear".
    {"install folder outside the code page", L"SketchUp 2021", kAsciiDir, L"lukasz", false, false,
     L"1" + kOutsideCodePage + kEnd, L"", InstallFolderFault::kOutsideCodePage},
    {"install folder too long, after the other findings", L"SketchUp 2016", kAsciiDir, L"bob", true, true,
     L"1" + kBoth + kEnd + L"2" + kOld + kEnd + L"3" + kTooLong + kEnd, L"", InstallFolderFault::kTooLong},
};

class EnvironmentReport : public testing::TestWithParam<Case> {};

TEST_P(EnvironmentReport, HoldsTheNumberedFindings) {
  const Case& c = GetParam();
  EnvironmentInputs in;
  in.entry = c.entry;
  in.installDir = c.installDir;
  in.userName = c.userName;
  in.userNameAgain = c.userNameAgain.empty() ? c.userName : c.userNameAgain;
  in.inFolder1 = c.inFolder1;
  in.inFolder2 = c.inFolder2;
  in.installFolder = c.installFolder;
  // The description is printed as written, since the test's name has its spaces and punctuation
  // replaced.
  EXPECT_EQ(BuildEnvironmentReport(in), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EnvironmentReport, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, so "all
                           // five" becomes "all_five". Names must also be unique: two descriptions
                           // that differ only in punctuation would collide.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// The run under 1252 proves nothing unless the process really has that code page.
TEST(EnvironmentReportLocale, RunsUnderTheIntendedCodePage) {
  const char* expected = std::getenv("VQ_EXPECT_ACP");
  // Has to stop the test, as atoi must not be given a null pointer.
  ASSERT_NE(expected, nullptr) << "VQ_EXPECT_ACP names the code page this run is meant for";
  // Text that is not a number becomes 0 and fails the comparison, so a mistyped variable does not
  // pass unnoticed.
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

}  // namespace
