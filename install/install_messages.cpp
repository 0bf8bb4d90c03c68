#include "install/install_messages.h"

#include "base/text.h"

std::wstring InstallFailureText(const InstallOutcome& outcome, const std::string& lastHeaders) {
  switch (outcome.result) {
    case InstallResult::kInstalled:
      return {};
    case InstallResult::kNoVersionChosen:
      return L"未选择草图版本，请选择要安装的草图版本后重试。";
    case InstallResult::kPluginsFolderFailed:
      return L"无法创建插件目录：" + outcome.subject;
    case InstallResult::kFolderNotInCodePage:
      return L"插件目录路径包含系统无法处理的字符：" + outcome.subject;
    case InstallResult::kPackageRefused:
      break;
  }
  std::wstring headers = base::FromAnsi(lastHeaders);
  return headers.empty() ? L"无法连接下载服务器，请检查网络连接后重试。" : headers;
}
