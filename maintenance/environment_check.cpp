#include "maintenance/environment_check.h"

#include "base/login_user.h"
#include "base/text.h"
#include "discovery/install_dir.h"
#include "discovery/plugin_folders.h"
#include "ui/message_box.h"

namespace {

// The year at the end of an entry such as "SketchUp 2021": the last four characters, leading
// blanks skipped, then the digits that follow; 0 when there are none ("SketchUp 8" gives "up 8").
unsigned VersionYear(const std::wstring& entry) {
  size_t pos = entry.size() > 4 ? entry.size() - 4 : 0;
  while (pos < entry.size() && entry[pos] == L' ') ++pos;
  unsigned year = 0;
  for (; pos < entry.size() && entry[pos] >= L'0' && entry[pos] <= L'9'; ++pos)
    year = year * 10 + static_cast<unsigned>(entry[pos] - L'0');
  return year;
}

}  // namespace

std::wstring BuildEnvironmentReport(const EnvironmentInputs& in) {
  // Held as UTF-16 so that they read the same whatever the system's ANSI code page; in the order
  // the report numbers them.
  struct Check {
    const wchar_t* finding;
    bool found;
  };
  const Check checks[] = {
      {L"、草图大师所在路径包含中文文件夹，请重新安装", base::HasNonAsciiChar(in.installDir)},
      {L"、计算机用户名有中文，请勿安装到插件目录1(助手安装会自动判断)", base::HasNonAsciiChar(in.userName)},
      {L"、计算机用户名有中文，插件目录1已装VorlinQuillo安装器，需卸载并装至插件目录2",
       base::HasNonAsciiChar(in.userNameAgain) && in.inFolder1},
      {L"、两个插件目录都装有VorlinQuillo安装器，将导致无法加载，请卸载并重新安装", in.inFolder1 && in.inFolder2},
      {L"、当前草图版本过低，可能不兼容，建议草图大师2017以上版本", VersionYear(in.entry) <= 2017},
      // What the install itself would refuse, so that the check never calls such a folder normal.
      {L"、插件目录的路径中含有当前系统代码页无法表示的字符，本程序无法安装到该目录",
       in.installFolder == InstallFolderFault::kOutsideCodePage},
      {L"、插件目录的路径过长，本程序无法安装到该目录", in.installFolder == InstallFolderFault::kTooLong},
  };
  std::wstring report;
  int counter = 0;
  for (const Check& check : checks) {
    if (!check.found) continue;
    report += std::to_wstring(++counter);
    report += check.finding;
    report += L"\r\n\r\n";
  }
  return report;
}

void RunEnvironmentCheck(const std::wstring& entry, HWND owner) {
  EnvironmentInputs in;
  in.entry = entry;
  in.installDir = GetSketchUpInstallDir(entry, false);
  in.userName = base::GetLoginUserName();
  in.userNameAgain = base::GetLoginUserName();
  in.inFolder1 = IsPluginInstalled(entry, PluginFolder::kPerUser);
  in.inFolder2 = IsPluginInstalled(entry, PluginFolder::kAllUsers);
  if (const std::wstring folder = GetPluginFolder(entry, PluginFolder::kAutomatic); !folder.empty())
    in.installFolder = InstallFolderFaultOf(folder);
  const std::wstring report = BuildEnvironmentReport(in);
  ui::ShowMessage(owner, report.empty() ? L"安装环境正常！" : report, MB_OK | MB_ICONINFORMATION);
}
