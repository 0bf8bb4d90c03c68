#include "maintenance/uninstall_messages.h"

namespace {

// A path is shown as it is, but it may not start lines of its own in the box.
std::wstring OneLine(std::wstring text) {
  for (wchar_t& c : text)
    if (c < L' ' || c == 0x7F || c == 0x2028 || c == 0x2029) c = L'?';
  return text;
}

}  // namespace

namespace {

std::wstring ResultText(const UninstallOutcome& outcome) {
  const std::wstring subject = OneLine(outcome.subject);
  switch (outcome.result) {
    case UninstallResult::kNotInstalled:
    case UninstallResult::kCancelled:
    case UninstallResult::kConfirmed:
      return {};
    case UninstallResult::kSketchUpRunning:
      return L"为保证卸载成功，请先退出草图大师！";
    case UninstallResult::kDone:
      return L"卸载成功！";
    case UninstallResult::kFailed:
      if (subject.empty()) return L"卸载失败：部分文件无法删除。请关闭草图大师及其他正在使用插件文件的程序后重试。";
      return L"卸载失败：部分文件无法删除。无法删除的文件：" + subject +
             L"。请关闭草图大师及其他正在使用插件文件的程序后重试。";
    case UninstallResult::kStoppedByLink:
      return L"卸载未完成：插件目录中有指向其他位置的链接或挂载点，为保护其指向的文件，未删除链接及其中的内容，请手动检查后删除。";
    case UninstallResult::kBusy:
      // The install's own sentence for the same state: the user hears one wording of it.
      return L"本程序的另一个副本正在写入插件目录，请等它完成后重试！";
    case UninstallResult::kCannotLock:
      return L"卸载未进行，未删除任何文件：无法在插件目录中创建锁定文件：" + subject + L"。请检查该目录的权限后重试。";
    case UninstallResult::kRecoveryFailed:
      return L"卸载未进行，未删除任何文件：上次中断的安装未能恢复，文件被占用或无法访问：" + subject +
             L"。请关闭占用该文件的程序（如草图大师）后重试。";
  }
  return {};
}

}  // namespace

std::wstring UninstallResultText(const UninstallOutcome& outcome) {
  const std::wstring text = ResultText(outcome);
  if (outcome.notice.empty()) return text;
  return text.empty() ? outcome.notice : outcome.notice + L"\r\n\r\n" + text;
}
