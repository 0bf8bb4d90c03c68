#pragma once
// Installing a downloaded package into a version's Plugins folder; no user interface.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "install/archive/extract_result.h"
#include "install/archive/install_recovery.h"

// What a download brought, as the install judges it.
struct DownloadRecord {
  uint32_t statusCode = 0;       // 0: no response with a status line came
  std::string statusLine;        // such as "HTTP/1.1 404 Not Found"; "" without a status
  std::string headers;           // the header block (code page); "" when none came, it was blank or too large
  uint32_t announcedLength = 0;  // Content-Length; 0 when there was none
  uint64_t received = 0;         // the bytes that FileDownload brought
  bool overLimit = false;        // no Content-Length, and more came than a package may be: reading stopped
  uint32_t writeError = 0;       // why a write to the temporary package file failed; 0 when none did
  uint32_t error = 0;            // why the download control ended before the body's end; 0 when it did not
  std::string encoding;          // the Content-Encoding of a body the control refused to deliver
};

enum class InstallResult {
  kInstalled,
  kServerUnreachable,     // no response with a status line came, for a reason not named below
  kServerNotFound,        // the server's name does not resolve
  kConnectionRefused,     // the server did not take the connection
  kServerSilent,          // the server went silent, or the download made no progress for too long
  kCertificateUntrusted,  // an https server's certificate is not trusted
  kCertificateExpired,    // an https server's certificate is outside its dates (or the computer's clock is)
  kSecureConnectionFailed,  // no secure connection could be made with an https server
  kTooManyRedirects,      // the server went on redirecting past the limit
  kServerError,           // the response's status is not a success (404, 500, ...)
  kDownloadEncodingRefused,  // the body came compressed, which the install cannot take; subject: the coding
  kDownloadCut,           // the body is not as long as its Content-Length announced
  kDownloadTooLarge,      // no Content-Length, and the body went on past what a package may be
  kDownloadNoSpace,       // the temporary package file could not take the body: the disk is full
  kDownloadCannotWrite,   // the temporary package file could not be written otherwise; subject: the file
  kEnvironmentMissing,    // the variable the Plugins folder is built from is not set; subject: its name
  kNoVersionChosen,       // no version was selected when the download ended
  kPluginsFolderFailed,   // the Plugins folder could not be made; subject: the folder
  // The install works through the code-page file interface (InstallFolderFaultOf), so it cannot
  // name a Plugins folder whose path the code page cannot hold, or one too long to leave room for
  // the plug-in's own files; subject: the folder.
  kPluginsFolderOutsideCodePage,
  kPluginsFolderTooLong,
  // The temporary package file: no temporary folder (subject: the folder the system names, "" when
  // none); the file held by another program, its name taken by a folder or a read-only file, or its
  // creation refused otherwise (subject: the file); the extraction, which reads it through the code
  // page, cannot name it (subject: the folder).
  kTempFolderMissing,
  kTempFileInUse,
  kTempFileBlocked,
  kTempFileDenied,
  kTempFolderOutsideCodePage,
  kTempFolderTooLong,
  kPackageRefused,        // the extraction stopped; extractStatus and subject say why
  kOutOfMemory,           // memory ran out during the install, which was undone
};

struct InstallOutcome {
  InstallResult result = InstallResult::kInstalled;
  std::wstring subject;  // what the result is about, when it names something
  ExtractStatus extractStatus = ExtractStatus::kDone;
  DWORD error = 0;  // the Win32 error where the install failed, when one was given
  // Installed, with the flushes and the earlier copy of the plug-in's folder still to delete, the
  // folder still held (null when nothing is left): FinishInBackground does it, and a kill before it
  // ends leaves the record for the next start.
  std::shared_ptr<PendingFinish> finish;
};

// What the download itself says against extracting what came, before anything is written:
// kInstalled when nothing.
InstallResult JudgeDownload(const DownloadRecord& download);

// What stops an install into the entry's automatically chosen Plugins folder, which no download
// can mend and so is told before one: kPluginsFolderOutsideCodePage or kPluginsFolderTooLong with
// the folder; kInstalled otherwise (a missing variable is told when the download has come).
InstallOutcome PluginsFolderRefusal(const std::wstring& entry);
// What stops the extraction from reading the file at packagePath, which exists:
// kTempFolderOutsideCodePage or kTempFolderTooLong with its folder; kInstalled when nothing.
InstallOutcome PackagePathRefusal(const std::wstring& packagePath);

// Makes sure the entry's automatically chosen Plugins folder exists and extracts the package at
// packagePath (UTF-16) into it; refused before any change by the two checks above.
InstallOutcome InstallPackage(const std::wstring& entry, const std::wstring& packagePath);

// What a recovery did or found that the user should hear of.
enum class RecoveryNotice {
  kRestored,       // an interrupted install was undone: the earlier version is back
  kLeftAlone,      // a file at a name the record lists is not the install's: it stays; subject: it
  kSetAside,       // an earlier file could not have its name back: subject: it, other: its new name
  kWorkLeft,       // copies of the earlier version stay for the next start; subject: the first
  kIncomplete,     // a file it must move is held or cannot be moved; subject: the file
  kBusy,           // another copy of the program is writing the folder; subject: the folder
  kDamagedRecord,  // the record was not one this program wrote, cut short or not of this disk: set
                   // aside, nothing done; subject: where it is now
  kNeitherWhole,   // the plug-in's files are damaged and no earlier copy is left; subject: a file
};
struct NoticeItem {
  RecoveryNotice notice;
  std::wstring subject;
  std::wstring other;
  bool operator==(const NoticeItem& item) const {
    return notice == item.notice && subject == item.subject && other == item.other;
  }
};
// Everything one start or one uninstall should tell, each once, in the order found.
struct FolderRecovery {
  std::vector<NoticeItem> items;
  void Add(RecoveryNotice notice, const std::wstring& subject, const std::wstring& other = {});
  // What a recovery of one folder came to.
  void Add(const RecoveryResult& recovered);
  bool empty() const { return items.empty(); }
};

// Finishes or undoes an install that stopped halfway in either Plugins folder of the entry. The
// outcome is kInstalled when nothing stops an install or an uninstall there; otherwise
// kPackageRefused with kRestoreIncomplete and the file that could not be put back (the record kept
// for the next try) or kBusy. With notice, what the user should hear of is added to it.
InstallOutcome RecoverPluginFolders(const std::wstring& entry, FolderRecovery* notice = nullptr);

// An install or a recovery is writing into a Plugins folder now; asked on any thread. The
// background finishing step does not count: stopped or killed, it leaves its record whole.
bool PluginWritesRunning();
// Returns once no install or recovery is writing into a Plugins folder; a background finishing
// step is stopped first.
void WaitForPluginWrites();

// Runs what an update left (InstallOutcome::finish) on a thread of low priority, the folder held
// from the install on: the user waits for none of it. An install or a recovery that comes
// meanwhile waits for it. When it ends with something to tell (work left for the next start: an
// earlier file that another program holds), not stopped, it posts ended to notify (bare: the words
// wait for TakeFinishingNotice, so a message from another process finds nothing).
void FinishInBackground(std::shared_ptr<PendingFinish> finish, HWND notify, UINT ended);
// What the last finishing step should tell the user, once; empty when nothing.
FolderRecovery TakeFinishingNotice();
// Stops the background finishing step between two files and waits for its thread (a fraction of a
// second); what is left stays in the record. Before the process ends.
void StopFinishing();
