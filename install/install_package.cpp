#include "install/install_package.h"

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/ansi_path.h"
#include "base/paths.h"
#include "base/text.h"
#include "discovery/plugin_folders.h"
#include "install/archive/install_recovery.h"
#include "discovery/plugin_names.h"
#include "install/archive/package_extract.h"
#include "install/ensure_plugins_folder.h"

namespace {

constexpr uint32_t kDecodingFailed = 12175;  // ERROR_INTERNET_DECODING_FAILED; mingw-w64's wininet.h lacks it

// Why no response that could be the package came, from the error that ended the download.
InstallResult Unreached(uint32_t error) {
  switch (error) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
      return InstallResult::kServerNotFound;
    case ERROR_INTERNET_CANNOT_CONNECT:
      return InstallResult::kConnectionRefused;
    case ERROR_INTERNET_TIMEOUT:
      return InstallResult::kServerSilent;
    case ERROR_INTERNET_INVALID_CA:
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
    case ERROR_INTERNET_SEC_CERT_ERRORS:
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
    case ERROR_INTERNET_SEC_INVALID_CERT:
    case ERROR_INTERNET_SEC_CERT_REVOKED:
      return InstallResult::kCertificateUntrusted;
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
      return InstallResult::kCertificateExpired;
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
      return InstallResult::kSecureConnectionFailed;
    case ERROR_HTTP_REDIRECT_FAILED:
      return InstallResult::kTooManyRedirects;
    default:
      return InstallResult::kServerUnreachable;
  }
}

}  // namespace

// The room a Plugins folder must leave is that of the plug-in's folder under its staged name.
static_assert(kLongestInstallFolder + 1 + (sizeof kPluginFolderName - 1) + (sizeof kStagedSuffix - 1) ==
              MAX_PATH - 12 - 1);

InstallResult JudgeDownload(const DownloadRecord& download) {
  // When the last response that came is a redirect, the error says why the way on ended there.
  const bool redirected = download.statusCode >= 300 && download.statusCode <= 399;
  if (download.statusCode == 0 || (redirected && download.error != 0)) return Unreached(download.error);
  if (download.statusCode < 200 || download.statusCode > 299) return InstallResult::kServerError;
  if (download.error == kDecodingFailed) return InstallResult::kDownloadEncodingRefused;
  if (download.writeError == ERROR_DISK_FULL || download.writeError == ERROR_HANDLE_DISK_FULL)
    return InstallResult::kDownloadNoSpace;
  if (download.writeError != 0) return InstallResult::kDownloadCannotWrite;
  if (download.overLimit) return InstallResult::kDownloadTooLarge;
  // A read that failed or timed out; otherwise WinINet ends a body that falls short of its length
  // without an error, and a cut body can still open as an archive when it ends right after a
  // stored inner one.
  if (download.error != 0) return InstallResult::kDownloadCut;
  if (download.announcedLength != 0 && download.received != download.announcedLength)
    return InstallResult::kDownloadCut;
  return InstallResult::kInstalled;
}

namespace {

InstallOutcome FolderRefusal(const std::wstring& folder) {
  switch (InstallFolderFaultOf(folder)) {
    case InstallFolderFault::kOutsideCodePage:
      return {InstallResult::kPluginsFolderOutsideCodePage, folder};
    case InstallFolderFault::kTooLong:
      return {InstallResult::kPluginsFolderTooLong, folder};
    case InstallFolderFault::kNone:
      break;
  }
  return {InstallResult::kInstalled, {}};
}

// The folder in the code page when an install's record could lie there: the record is read and
// written through the code-page interface, which names no path it cannot hold and none of
// MAX_PATH characters or more. Nothing for any other folder, which no install was ever made into.
std::optional<std::string> RecordFolder(const std::wstring& folder) {
  if (folder.size() + 1 + (sizeof kJournalName - 1) >= MAX_PATH) return std::nullopt;
  return base::ToAnsi(folder);
}

}  // namespace

InstallOutcome PluginsFolderRefusal(const std::wstring& entry) {
  const std::wstring folder = GetPluginFolder(entry, PluginFolder::kAutomatic);
  if (folder.empty()) return {InstallResult::kInstalled, {}};
  return FolderRefusal(folder);
}

InstallOutcome PackagePathRefusal(const std::wstring& packagePath) {
  if (base::AnsiPathToRead(packagePath)) return {InstallResult::kInstalled, {}};
  const std::wstring folder = base::WithoutTrailingBackslash(base::FolderOfPath(packagePath));
  // Held by the code page, the path is too long even in its short form; else neither form is held.
  if (base::ToAnsi(packagePath)) return {InstallResult::kTempFolderTooLong, folder};
  return {InstallResult::kTempFolderOutsideCodePage, folder};
}

InstallOutcome InstallPackage(const std::wstring& entry, const std::wstring& packagePath) {
  if (entry.empty()) return {InstallResult::kNoVersionChosen, {}};
  std::wstring folder = GetPluginFolder(entry, PluginFolder::kAutomatic);
  if (folder.empty()) return {InstallResult::kEnvironmentMissing, PluginFolderVariable(PluginFolder::kAutomatic)};
  // Both refused before the folder is made: nothing changes for an install that cannot be.
  if (InstallOutcome refused = FolderRefusal(folder); refused.result != InstallResult::kInstalled) return refused;
  const std::optional<std::string> archive = base::AnsiPathToRead(packagePath);
  if (!archive) return PackagePathRefusal(packagePath);
  if (!EnsurePluginsFolder(folder)) return {InstallResult::kPluginsFolderFailed, folder};
  const std::string target = *base::ToAnsi(folder);  // held: the refusal above says so
  InstallOutcome installed{InstallResult::kInstalled, {}};
  std::unique_ptr<PendingFinish> finish;
  ExtractResult extracted = ExtractZipPackage(*archive, target, nullptr, &finish);
  if (!extracted) return {InstallResult::kPackageRefused, extracted.subject, extracted.status, extracted.error};
  installed.finish = std::move(finish);
  return installed;
}

void FolderRecovery::Add(RecoveryNotice notice, const std::wstring& subject, const std::wstring& other) {
  const NoticeItem item{notice, subject, other};
  for (const NoticeItem& told : items)
    if (told == item) return;
  items.push_back(item);
}

void FolderRecovery::Add(const RecoveryResult& recovered) {
  switch (recovered.status) {
    case RecoveryStatus::kIncomplete:
      Add(RecoveryNotice::kIncomplete, recovered.subject);
      break;
    case RecoveryStatus::kBusy:
      Add(RecoveryNotice::kBusy, recovered.subject);
      break;
    case RecoveryStatus::kDamaged:
      Add(RecoveryNotice::kDamagedRecord, recovered.subject);
      break;
    case RecoveryStatus::kNeitherWhole:
      Add(RecoveryNotice::kNeitherWhole, recovered.subject);
      break;
    case RecoveryStatus::kRestored:
      Add(RecoveryNotice::kRestored, {});
      break;
    case RecoveryStatus::kNothing:
    case RecoveryStatus::kKeptNew:
      break;
  }
  for (const std::wstring& file : recovered.leftAlone) Add(RecoveryNotice::kLeftAlone, file);
  for (const SetAsideItem& file : recovered.setAside) Add(RecoveryNotice::kSetAside, file.from, file.to);
  if (recovered.workLeft && recovered.status != RecoveryStatus::kIncomplete) Add(RecoveryNotice::kWorkLeft, recovered.subject);
}

InstallOutcome RecoverPluginFolders(const std::wstring& entry, FolderRecovery* notice) {
  InstallOutcome outcome{InstallResult::kInstalled, {}};
  for (PluginFolder choice : {PluginFolder::kPerUser, PluginFolder::kAllUsers}) {
    std::optional<std::string> folder = RecordFolder(GetPluginFolder(entry, choice));
    // A missing variable names no folder.
    if (!folder || folder->empty()) continue;
    RecoveryResult recovered = RecoverInterruptedInstall(*folder);
    if (notice) notice->Add(recovered);
    if (outcome.result != InstallResult::kInstalled) continue;
    if (recovered.status == RecoveryStatus::kIncomplete)
      outcome = {InstallResult::kPackageRefused, recovered.subject, ExtractStatus::kRestoreIncomplete, recovered.error};
    else if (recovered.status == RecoveryStatus::kBusy)
      outcome = {InstallResult::kPackageRefused, recovered.subject, ExtractStatus::kBusy};
  }
  return outcome;
}

namespace {

struct Finishing {
  std::mutex guard;  // over thread
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<bool> holding{false};  // the step holds the writers' lock
  std::mutex noticeLock;  // over notice
  FolderRecovery notice;
  // A process that ends without StopFinishing (a test's) still lets the step end between two files.
  ~Finishing() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};
Finishing finishing;

void Finish(std::shared_ptr<PendingFinish> pending, HWND notify, UINT ended) {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
  try {
    pending->held.Adopt();
    const RecoveryResult finished = FinishInstall(std::move(*pending), finishing.stop);
    pending.reset();
    // A close stopped it: nobody is left to read a box, and the next start finishes quietly.
    if (!finishing.stop) {
      FolderRecovery told;
      told.Add(finished);
      if (!told.empty()) {
        {
          std::lock_guard<std::mutex> guard(finishing.noticeLock);
          finishing.notice = told;
        }
        PostMessageW(notify, ended, 0, 0);
      }
    }
  } catch (const std::exception&) {
    // Out of memory: the record stays, and the next start finishes.
  }
  finishing.holding = false;
}

}  // namespace

void FinishInBackground(std::shared_ptr<PendingFinish> finish, HWND notify, UINT ended) {
  if (!finish) return;
  std::lock_guard<std::mutex> hold(finishing.guard);
  if (finishing.thread.joinable()) finishing.thread.join();  // over: an install came after it
  finishing.stop = false;
  finishing.holding = true;
  try {
    finishing.thread = std::thread(Finish, std::move(finish), notify, ended);
  } catch (const std::system_error&) {
    // No thread to be had: the folder is let go, and the next start finishes from the record.
    finishing.holding = false;
  }
}

FolderRecovery TakeFinishingNotice() {
  std::lock_guard<std::mutex> guard(finishing.noticeLock);
  return std::exchange(finishing.notice, FolderRecovery());
}

void StopFinishing() {
  std::lock_guard<std::mutex> hold(finishing.guard);
  finishing.stop = true;
  if (finishing.thread.joinable()) finishing.thread.join();
}

bool PluginWritesRunning() {
  if (finishing.holding) return false;
  return !WritesToken::TryTake().has_value();
}

void WaitForPluginWrites() {
  StopFinishing();
  WritesToken::Take();
}
