// What the failure box says for each outcome, and how the download's own verdict is reached.
#include <gtest/gtest.h>

#include <string>

#include "install/install_messages.h"
#include "install/install_package.h"

namespace {

// Used for trace text only. Each UTF-16 unit from 0x80 up becomes one '?', so a Chinese sentence
// shows as question marks with its ASCII parts, such as a path, still readable.
std::string Narrow(const std::wstring& text) {
  std::string bytes;
  for (wchar_t c : text) bytes += c < 0x80 ? static_cast<char>(c) : '?';
  return bytes;
}

// Builds the record of a 200 answer. The status line is set apart from the headers, so a test can
// pass an empty header block and still have a status line to fall back on.
DownloadRecord Answered(std::string headers = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n") {
  DownloadRecord download;
  download.statusCode = 200;
  download.statusLine = "HTTP/1.1 200 OK";
  download.headers = std::move(headers);
  return download;
}

struct WordingCase {
  InstallResult result;
  ExtractStatus status;
  const wchar_t* subject;
  const wchar_t* sentence;  // the first line of the box
  DWORD error = 0;          // the system's, where the install failed
};

TEST(InstallFailureText, SaysWhyInOneSentenceBeforeTheHeaders) {
  const WordingCase cases[] = {
      {InstallResult::kServerUnreachable, ExtractStatus::kDone, L"", L"无法连接下载服务器，请检查网络连接后重试。"},
      {InstallResult::kServerNotFound, ExtractStatus::kDone, L"", L"找不到下载服务器，请检查网络连接后重试。"},
      {InstallResult::kConnectionRefused, ExtractStatus::kDone, L"", L"下载服务器拒绝连接，请稍后重试。"},
      {InstallResult::kServerSilent, ExtractStatus::kDone, L"", L"下载服务器长时间没有响应，请稍后重试。"},
      {InstallResult::kCertificateUntrusted, ExtractStatus::kDone, L"",
       L"下载服务器的安全证书不受信任，为安全起见已停止下载。"},
      {InstallResult::kCertificateExpired, ExtractStatus::kDone, L"",
       L"下载服务器的安全证书不在有效期内，请检查电脑的日期和时间后重试。"},
      {InstallResult::kSecureConnectionFailed, ExtractStatus::kDone, L"", L"无法与下载服务器建立安全连接，已停止下载。"},
      {InstallResult::kTooManyRedirects, ExtractStatus::kDone, L"", L"下载服务器不断重定向，未能提供插件安装包，请稍后重试。"},
      {InstallResult::kServerError, ExtractStatus::kDone, L"", L"下载服务器未能提供插件安装包，请稍后重试。"},
      // Sent again, the package comes compressed again: no retry is offered.
      {InstallResult::kDownloadEncodingRefused, ExtractStatus::kDone, L"gzip",
       L"下载服务器以本工具无法接受的压缩方式（gzip）发送了安装包，请联系插件提供方。"},
      {InstallResult::kDownloadEncodingRefused, ExtractStatus::kDone, L"",
       L"下载服务器以本工具无法接受的压缩方式发送了安装包，请联系插件提供方。"},
      {InstallResult::kDownloadCut, ExtractStatus::kDone, L"", L"下载中断，安装包未能完整下载，请检查网络后重试。"},
      {InstallResult::kDownloadTooLarge, ExtractStatus::kDone, L"", L"下载的文件过大，不是有效的插件安装包，已停止下载。"},
      {InstallResult::kDownloadNoSpace, ExtractStatus::kDone, L"", L"磁盘空间不足，无法保存下载的安装包，请清理磁盘后重试。"},
      {InstallResult::kDownloadCannotWrite, ExtractStatus::kDone, L"C:\\Temp\\vorlin_yun_quillo_toolbar.tmp",
       L"无法写入下载的安装包：C:\\Temp\\vorlin_yun_quillo_toolbar.tmp"},
      {InstallResult::kEnvironmentMissing, ExtractStatus::kDone, L"APPDATA",
       L"无法确定插件目录：环境变量 APPDATA 未设置。请检查系统设置后重试。"},
      {InstallResult::kEnvironmentMissing, ExtractStatus::kDone, L"ALLUSERSPROFILE",
       L"无法确定插件目录：环境变量 ALLUSERSPROFILE 未设置。请检查系统设置后重试。"},
      {InstallResult::kNoVersionChosen, ExtractStatus::kDone, L"", L"未选择草图版本，请选择要安装的草图版本后重试。"},
      {InstallResult::kPluginsFolderFailed, ExtractStatus::kDone, L"C:\\P\\SketchUp\\Plugins",
       L"无法创建插件目录：C:\\P\\SketchUp\\Plugins"},
      {InstallResult::kPackageRefused, ExtractStatus::kNotWhole, L"", L"下载的安装包不完整或已损坏，请重试。"},
      {InstallResult::kPackageRefused, ExtractStatus::kDamaged, L"vorlin_yun_quillo_toolbar/core/main.rb",
       L"安装包已损坏，无法读取其中的文件：vorlin_yun_quillo_toolbar/core/main.rb"},
      {InstallResult::kPackageRefused, ExtractStatus::kDamaged, L"", L"安装包已损坏，请重新下载后重试。"},
      {InstallResult::kPackageRefused, ExtractStatus::kNameRefused, L"../evil.rb", L"安装包中含有不允许的文件名：../evil.rb"},
      {InstallResult::kPackageRefused, ExtractStatus::kNoSpace, L"",
       L"磁盘空间不足，无法容纳安装包中的文件，请清理磁盘后重试。"},
      {InstallResult::kPackageRefused, ExtractStatus::kFileInUse, L"C:\\P\\vorlin_yun_quillo_toolbar.rb",
       L"文件正被其他程序使用，无法替换：C:\\P\\vorlin_yun_quillo_toolbar.rb。请退出草图大师后重试。"},
      {InstallResult::kPackageRefused, ExtractStatus::kFileInUse, L"",
       L"有文件正被其他程序使用，无法替换。请退出草图大师后重试。"},
      {InstallResult::kPackageRefused, ExtractStatus::kCannotWrite, L"C:\\P\\vorlin_yun_quillo_toolbar",
       L"无法写入文件或文件夹：C:\\P\\vorlin_yun_quillo_toolbar"},
      // The advice follows the system's reason, which travels with the failure from the disk.
      {InstallResult::kPackageRefused, ExtractStatus::kCannotWrite, L"C:\\P\\vorlin_yun_quillo_toolbar",
       L"无法写入文件或文件夹：C:\\P\\vorlin_yun_quillo_toolbar。没有写入权限，请以管理员身份运行本程序后重试。",
       ERROR_ACCESS_DENIED},
      {InstallResult::kPackageRefused, ExtractStatus::kCannotWrite, L"",
       L"没有写入插件目录的权限，请以管理员身份运行本程序后重试。", ERROR_ACCESS_DENIED},
      {InstallResult::kPackageRefused, ExtractStatus::kCannotWrite, L"C:\\P\\vorlin_yun_quillo_toolbar.rb",
       L"无法写入文件或文件夹：C:\\P\\vorlin_yun_quillo_toolbar.rb。磁盘处于写保护状态，请解除写保护后重试。",
       ERROR_WRITE_PROTECT},
      {InstallResult::kPackageRefused, ExtractStatus::kCannotWrite, L"C:\\P\\vorlin_yun_quillo_toolbar.rb",
       L"无法写入文件或文件夹：C:\\P\\vorlin_yun_quillo_toolbar.rb", ERROR_WRITE_FAULT},
      {InstallResult::kPackageRefused, ExtractStatus::kReparsePoint, L"C:\\P\\vorlin_yun_quillo_toolbar",
       L"安装路径中含有链接或挂载点，为安全起见已停止安装：C:\\P\\vorlin_yun_quillo_toolbar"},
      {InstallResult::kPackageRefused, ExtractStatus::kTargetMissing, L"", L"插件目录不存在，无法安装。"},
      {InstallResult::kPackageRefused, ExtractStatus::kShortNameClash, L"C:\\P\\vorlin_yun_quillo_toolbar.rb",
       L"安装包中的文件名与已有文件 C:\\P\\vorlin_yun_quillo_toolbar.rb 的短文件名相同，为安全起见已停止安装。"},
      {InstallResult::kPackageRefused, ExtractStatus::kShortNameClash, L"",
       L"安装包中的文件名与已有文件的短文件名相同，为安全起见已停止安装。"},
  };
  const DownloadRecord download = Answered();
  for (const WordingCase& c : cases) {
    SCOPED_TRACE(Narrow(c.sentence));
    const InstallOutcome outcome{c.result, c.subject, c.status, c.error};
    EXPECT_EQ(InstallFailureText(outcome, download),
              std::wstring(c.sentence) + L"\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n");
  }
}

// Support staff read the header block; when it did not fit, the status line stands for it.
TEST(InstallFailureText, ShowsTheResponseAsFarAsOneCame) {
  const InstallOutcome refused{InstallResult::kServerError, L"", ExtractStatus::kDone};
  const std::wstring sentence = L"下载服务器未能提供插件安装包，请稍后重试。";
  // The empty header block stands for one that did not fit. The expected text then ends with the
  // status line itself, with no line break after it.
  DownloadRecord tooLarge = Answered("");
  tooLarge.statusCode = 404;
  tooLarge.statusLine = "HTTP/1.1 404 Not Found";
  EXPECT_EQ(InstallFailureText(refused, tooLarge), sentence + L"\r\n\r\nHTTP/1.1 404 Not Found");

  // A default record has neither headers nor a status line, so the sentence must stand alone,
  // without the blank line that would otherwise follow it.
  const InstallOutcome unreachable{InstallResult::kServerUnreachable, L"", ExtractStatus::kDone};
  EXPECT_EQ(InstallFailureText(unreachable, DownloadRecord{}), L"无法连接下载服务器，请检查网络连接后重试。");
}

// A name from a hostile package must not start lines of its own under the caption.
TEST(InstallFailureText, KeepsANameWithLineBreaksOnItsLine) {
  const InstallOutcome outcome{InstallResult::kPackageRefused, L"a\r\nHTTP/1.1 200 OK\u2028b", ExtractStatus::kNameRefused};
  EXPECT_EQ(InstallFailureText(outcome, DownloadRecord{}), L"安装包中含有不允许的文件名：a??HTTP/1.1 200 OK?b");
}

// Runs through the pairs of result and status by number, including ones the wording table leaves
// out, such as kServerError with kNoSpace. The loops end at kPackageRefused and kShortNameClash,
// so an enumerator placed after either is not covered until the bound moves.
TEST(InstallFailureText, NeverStandsEmptyForAnyOutcome) {
  for (int result = 0; result <= static_cast<int>(InstallResult::kPackageRefused); ++result) {
    for (int status = 0; status <= static_cast<int>(ExtractStatus::kShortNameClash); ++status) {
      const InstallOutcome outcome{static_cast<InstallResult>(result), L"", static_cast<ExtractStatus>(status)};
      const std::wstring text = InstallFailureText(outcome, DownloadRecord{});
      EXPECT_FALSE(text.empty()) << result << "/" << status;
      // With no response to show and no subject, a line break could only come from the wording
      // itself, which has to stay on one line.
      EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos) << result << "/" << status;
    }
  }
}

struct JudgeCase {
  const char* name;
  uint32_t statusCode;
  uint32_t announced;
  uint64_t received;
  InstallResult verdict;
  bool overLimit = false;
  uint32_t writeError = 0;
  uint32_t error = 0;  // the download control's
};

TEST(JudgeDownload, RefusesWhatCannotBeTheWholePackageBeforeAnythingIsWritten) {
  const JudgeCase cases[] = {
      {"no status line: reset, refused, silent", 0, 0, 0, InstallResult::kServerUnreachable},
      {"no status line but bytes", 0, 0, 500, InstallResult::kServerUnreachable},
      {"not found", 404, 120, 120, InstallResult::kServerError},
      {"server error", 500, 0, 80, InstallResult::kServerError},
      {"a redirect not followed", 302, 0, 0, InstallResult::kServerError},
      {"cut short of its length", 200, 10000, 4096, InstallResult::kDownloadCut},
      {"nothing of its length", 200, 10000, 0, InstallResult::kDownloadCut},
      {"longer than its length", 200, 10000, 10001, InstallResult::kDownloadCut},
      {"exactly its length", 200, 10000, 10000, InstallResult::kInstalled},
      {"no length: the archive check decides", 200, 0, 777, InstallResult::kInstalled},
      {"no length and on past the limit", 200, 0, 600u << 20, InstallResult::kDownloadTooLarge, true},
      {"the disk filled", 200, 10000, 4096, InstallResult::kDownloadNoSpace, false, 112},    // ERROR_DISK_FULL
      {"the disk filled, as a handle says it", 200, 0, 4096, InstallResult::kDownloadNoSpace, false, 39},
      {"a write refused otherwise", 200, 10000, 4096, InstallResult::kDownloadCannotWrite, false, 5},
      // The server's answer comes first: its page was never the package.
      {"not found, and the disk filled", 404, 0, 4096, InstallResult::kServerError, false, 112},
      // What ended a download before any response, or after the last redirect, is named.
      {"a name that does not resolve", 0, 0, 0, InstallResult::kServerNotFound, false, 0, 12007},
      {"a refused connection", 0, 0, 0, InstallResult::kConnectionRefused, false, 0, 12029},
      {"a silent server, or no progress", 0, 0, 0, InstallResult::kServerSilent, false, 0, 12002},
      {"an untrusted certificate authority", 0, 0, 0, InstallResult::kCertificateUntrusted, false, 0, 12045},
      {"a certificate for another name", 0, 0, 0, InstallResult::kCertificateUntrusted, false, 0, 12038},
      {"a revoked certificate", 0, 0, 0, InstallResult::kCertificateUntrusted, false, 0, 12170},
      {"a certificate outside its dates", 0, 0, 0, InstallResult::kCertificateExpired, false, 0, 12037},
      {"no secure channel", 0, 0, 0, InstallResult::kSecureConnectionFailed, false, 0, 12157},
      {"a reset before the status line", 0, 0, 0, InstallResult::kServerUnreachable, false, 0, 12030},
      {"redirected to an untrusted certificate", 302, 0, 0, InstallResult::kCertificateUntrusted, false, 0, 12045},
      {"redirected to a refused connection", 301, 0, 0, InstallResult::kConnectionRefused, false, 0, 12029},
      {"redirected past the limit", 308, 0, 0, InstallResult::kTooManyRedirects, false, 0, 12156},
      // A server's error page wins over whatever followed it.
      {"not found, in gzip", 404, 0, 0, InstallResult::kServerError, false, 0, 12175},
      {"the package in gzip", 200, 5000, 0, InstallResult::kDownloadEncodingRefused, false, 0, 12175},
      {"a read that timed out", 200, 0, 4096, InstallResult::kDownloadCut, false, 0, 12002},
      {"a read that was reset, without a length", 200, 0, 65536, InstallResult::kDownloadCut, false, 0, 12031},
  };
  for (const JudgeCase& c : cases) {
    DownloadRecord download;
    download.statusCode = c.statusCode;
    download.announcedLength = c.announced;
    download.received = c.received;
    download.overLimit = c.overLimit;
    download.writeError = c.writeError;
    download.error = c.error;
    EXPECT_EQ(JudgeDownload(download), c.verdict) << c.name;
  }
}

}  // namespace
