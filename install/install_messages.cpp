#include "install/install_messages.h"

#include "base/text.h"

namespace {

// One reason: the sentence that the subject follows (null when the reason names nothing), what
// comes after the subject, and the sentence without a subject.
struct Reason {
  const wchar_t* naming;
  const wchar_t* alone;
  // The default lets an entry below give two values when its sentence ends with the subject.
  const wchar_t* after = L"";
};

Reason ExtractReason(ExtractStatus status, DWORD error) {
  switch (status) {
    case ExtractStatus::kTargetMissing:
      return {L"插件目录不存在，无法安装：", L"插件目录不存在，无法安装。"};
    case ExtractStatus::kNotWhole:
      return {nullptr, L"下载的安装包不完整或已损坏，请重试。"};
    case ExtractStatus::kDamaged:
      return {L"安装包已损坏，无法读取其中的文件：", L"安装包已损坏，请重新下载后重试。"};
    case ExtractStatus::kNameRefused:
      return {L"安装包中含有不允许的文件名：", L"安装包中含有不允许的文件名。"};
    case ExtractStatus::kNoSpace:
      return {nullptr, L"磁盘空间不足，无法容纳安装包中的文件，请清理磁盘后重试。"};
    case ExtractStatus::kFileInUse:
      return {L"文件正被其他程序使用，无法替换：", L"有文件正被其他程序使用，无法替换。请退出草图大师后重试。",
              L"。请退出草图大师后重试。"};
    case ExtractStatus::kCannotWrite:
      // What the user can do about it depends on why the system refused.
      if (error == ERROR_ACCESS_DENIED)
        return {L"无法写入文件或文件夹：", L"没有写入插件目录的权限，请以管理员身份运行本程序后重试。",
                L"。没有写入权限，请以管理员身份运行本程序后重试。"};
      if (error == ERROR_WRITE_PROTECT)
        return {L"无法写入文件或文件夹：", L"插件目录所在的磁盘处于写保护状态，请解除写保护后重试。",
                L"。磁盘处于写保护状态，请解除写保护后重试。"};
      return {L"无法写入文件或文件夹：", L"无法写入插件目录，请检查权限后重试。"};
    case ExtractStatus::kReparsePoint:
      return {L"安装路径中含有链接或挂载点，为安全起见已停止安装：", L"安装路径中含有链接或挂载点，为安全起见已停止安装。"};
    case ExtractStatus::kRestoreIncomplete:
      return {L"安装未能完成，之前安装的插件也未能完全恢复，无法恢复的文件：",
              L"安装未能完成，之前安装的插件也未能完全恢复，请关闭占用插件文件的程序后重新打开本程序。"};
    case ExtractStatus::kShortNameClash:
      return {L"安装包中的文件名与已有文件 ", L"安装包中的文件名与已有文件的短文件名相同，为安全起见已停止安装。",
              L" 的短文件名相同，为安全起见已停止安装。"};
    case ExtractStatus::kBusy:
      return {nullptr, L"本程序的另一个副本正在写入插件目录，请等它完成后重试！"};
    case ExtractStatus::kDone:
      break;
  }
  return {L"安装失败，原因未知：", L"安装失败，原因未知。"};
}

Reason ResultReason(const InstallOutcome& outcome) {
  switch (outcome.result) {
    case InstallResult::kServerUnreachable:
      return {nullptr, L"无法连接下载服务器，请检查网络连接后重试。"};
    case InstallResult::kServerNotFound:
      return {nullptr, L"找不到下载服务器，请检查网络连接后重试。"};
    case InstallResult::kConnectionRefused:
      return {nullptr, L"下载服务器拒绝连接，请稍后重试。"};
    case InstallResult::kServerSilent:
      return {nullptr, L"下载服务器长时间没有响应，请稍后重试。"};
    case InstallResult::kCertificateUntrusted:
      return {nullptr, L"下载服务器的安全证书不受信任，为安全起见已停止下载。"};
    case InstallResult::kCertificateExpired:
      return {nullptr, L"下载服务器的安全证书不在有效期内，请检查电脑的日期和时间后重试。"};
    case InstallResult::kSecureConnectionFailed:
      return {nullptr, L"无法与下载服务器建立安全连接，已停止下载。"};
    case InstallResult::kTooManyRedirects:
      return {nullptr, L"下载服务器不断重定向，未能提供插件安装包，请稍后重试。"};
    case InstallResult::kServerError:
      return {nullptr, L"下载服务器未能提供插件安装包，请稍后重试。"};
    // Sent again, the package comes the same way: nothing the user can retry helps.
    case InstallResult::kDownloadEncodingRefused:
      return {L"下载服务器以本工具无法接受的压缩方式（", L"下载服务器以本工具无法接受的压缩方式发送了安装包，请联系插件提供方。",
              L"）发送了安装包，请联系插件提供方。"};
    case InstallResult::kDownloadCut:
      return {nullptr, L"下载中断，安装包未能完整下载，请检查网络后重试。"};
    case InstallResult::kDownloadTooLarge:
      return {nullptr, L"下载的文件过大，不是有效的插件安装包，已停止下载。"};
    case InstallResult::kDownloadNoSpace:
      return {nullptr, L"磁盘空间不足，无法保存下载的安装包，请清理磁盘后重试。"};
    case InstallResult::kDownloadCannotWrite:
      return {L"无法写入下载的安装包：", L"无法写入下载的安装包，请检查临时文件夹的权限后重试。"};
    case InstallResult::kEnvironmentMissing:
      return {L"无法确定插件目录：环境变量 ", L"无法确定插件目录：所需的环境变量未设置。请检查系统设置后重试。",
              L" 未设置。请检查系统设置后重试。"};
    case InstallResult::kNoVersionChosen:
      return {nullptr, L"未选择草图版本，请选择要安装的草图版本后重试。"};
    case InstallResult::kPluginsFolderFailed:
      return {L"无法创建插件目录：", L"无法创建插件目录。"};
    case InstallResult::kPluginsFolderOutsideCodePage:
      return {L"插件目录 ", L"插件目录的路径中含有当前系统代码页无法表示的字符，本程序无法安装到该目录。",
              L" 的路径中含有当前系统代码页无法表示的字符，本程序无法安装到该目录。"};
    case InstallResult::kPluginsFolderTooLong:
      return {L"插件目录 ", L"插件目录的路径过长，本程序无法安装到该目录。", L" 的路径过长，本程序无法安装到该目录。"};
    case InstallResult::kTempFolderMissing:
      return {L"临时文件夹 ", L"系统未能给出临时文件夹，无法保存下载的安装包。请检查系统的临时文件夹设置后重试。",
              L" 不存在，无法保存下载的安装包。请检查系统的临时文件夹设置后重试。"};
    case InstallResult::kTempFileInUse:
      return {L"临时文件 ", L"临时文件正被其他程序使用，无法保存下载的安装包。请关闭该程序后重试。",
              L" 正被其他程序使用，无法保存下载的安装包。请关闭该程序后重试。"};
    case InstallResult::kTempFileBlocked:
      return {L"临时文件 ", L"临时文件的位置已被同名的文件夹或只读文件占用，无法保存下载的安装包。请删除它后重试。",
              L" 的位置已被同名的文件夹或只读文件占用，无法保存下载的安装包。请删除它后重试。"};
    case InstallResult::kTempFileDenied:
      return {nullptr, L"创建文件失败，请尝试以管理员身份运行本程序！"};
    case InstallResult::kTempFolderOutsideCodePage:
      return {L"临时文件夹 ", L"临时文件夹的路径中含有当前系统代码页无法表示的字符，本程序无法从中读取安装包。",
              L" 的路径中含有当前系统代码页无法表示的字符，本程序无法从中读取安装包。"};
    case InstallResult::kTempFolderTooLong:
      return {L"临时文件夹 ", L"临时文件夹的路径过长，本程序无法从中读取安装包。", L" 的路径过长，本程序无法从中读取安装包。"};
    case InstallResult::kPackageRefused:
      return ExtractReason(outcome.extractStatus, outcome.error);
    case InstallResult::kOutOfMemory:
      return {nullptr, L"内存不足，本次安装已撤销，请关闭其他程序后重试。"};
    case InstallResult::kInstalled:
      break;
  }
  return ExtractReason(ExtractStatus::kDone, 0);
}

// A name from the package is shown as it is, but it may not start lines of its own in the box.
std::wstring OneLine(std::wstring text) {
  for (wchar_t& c : text)
    if (c < L' ' || c == 0x7F || c == 0x2028 || c == 0x2029) c = L'?';
  return text;
}

}  // namespace

std::wstring InstallFailureText(const InstallOutcome& outcome, const DownloadRecord& download) {
  const Reason reason = ResultReason(outcome);
  // A null naming drops the subject even when the outcome carries one.
  std::wstring text = outcome.subject.empty() || !reason.naming
                         ? std::wstring(reason.alone)
                         : reason.naming + OneLine(outcome.subject) + reason.after;
  // FinishedDownload empties a blank header block, so the status line steps in then too. The
  // response keeps its own line breaks.
  const std::string& response = download.headers.empty() ? download.statusLine : download.headers;
  if (!response.empty()) text += L"\r\n\r\n" + base::FromAnsi(response);
  return text;
}

namespace {

std::wstring Quoted(const std::wstring& path) { return L"\u201c" + OneLine(path) + L"\u201d"; }

std::wstring NoticeSentence(const NoticeItem& item) {
  const std::wstring subject = Quoted(item.subject);
  switch (item.notice) {
    case RecoveryNotice::kRestored:
      return L"上次的安装中途中断，已撤销，插件恢复为安装前的样子！";
    case RecoveryNotice::kLeftAlone:
      return subject + L"不是本程序写入的文件，已原样保留！";
    case RecoveryNotice::kSetAside:
      return L"之前版本的文件" + subject + L"无法放回原处，已改名为" + Quoted(item.other) + L"！";
    case RecoveryNotice::kWorkLeft:
      return L"旧版本的部分文件正被其他程序使用，如" + subject + L"，将在下次打开本程序时删除！";
    case RecoveryNotice::kIncomplete:
      return L"上次中断的安装未能恢复，" + subject + L"被占用或无法访问。请关闭占用该文件的程序（如草图大师）后重新打开本程序！";
    case RecoveryNotice::kBusy:
      return L"本程序的另一个副本正在写入插件目录" + subject + L"，请等它完成后重新打开本程序！";
    case RecoveryNotice::kDamagedRecord:
      return L"插件目录中的安装记录无法使用，已改名为" + subject + L"，未按其做任何改动。如插件无法正常使用，请重新安装！";
    case RecoveryNotice::kNeitherWhole:
      return L"上次中断的安装留下了损坏的插件文件" + subject + L"，之前的版本也已不在，请重新安装插件！";
  }
  return {};
}

}  // namespace

std::wstring RecoveryNoticeText(const FolderRecovery& notice) {
  std::wstring text;
  for (const NoticeItem& item : notice.items) text += (text.empty() ? L"" : L"\r\n") + NoticeSentence(item);
  return text;
}
