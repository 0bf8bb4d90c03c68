#pragma once
// Installing a downloaded package into a version's Plugins folder; no user interface.
#include <cstdint>
#include <functional>
#include <string>

#include "install/archive/extract_result.h"

// What a download brought, as the install judges it.
struct DownloadRecord {
  uint32_t statusCode = 0;       // 0: no response with a status line came
  std::string statusLine;        // such as "HTTP/1.1 404 Not Found"; "" without a status
  std::string headers;           // the header block (code page); "" when none came, it was blank or too large
  uint32_t announcedLength = 0;  // Content-Length; 0 when there was none
  uint64_t received = 0;         // the bytes that FileDownload brought
  bool overLimit = false;        // no Content-Length, and more came than a package may be: reading stopped
  uint32_t writeError = 0;       // why a write to the temporary package file failed; 0 when none did
};

enum class InstallResult {
  kInstalled,
  kServerUnreachable,     // no response with a status line came: refused, reset, silent, or no HTTP
  kServerError,           // the response's status is not a success (404, 500, ...)
  kDownloadCut,           // the body is not as long as its Content-Length announced
  kDownloadTooLarge,      // no Content-Length, and the body went on past what a package may be
  kDownloadNoSpace,       // the temporary package file could not take the body: the disk is full
  kDownloadCannotWrite,   // the temporary package file could not be written otherwise; subject: the file
  kEnvironmentMissing,    // the variable the Plugins folder is built from is not set; subject: its name
  kNoVersionChosen,       // no version was selected when the download ended
  kPluginsFolderFailed,   // the Plugins folder could not be made; subject: the folder
  kPackageRefused,        // the extraction stopped; extractStatus and subject say why
  kOutOfMemory,           // memory ran out during the install, which was undone
};

struct InstallOutcome {
  InstallResult result = InstallResult::kInstalled;
  std::wstring subject;  // what the result is about, when it names something
  ExtractStatus extractStatus = ExtractStatus::kDone;
  // Installed, with the earlier copy of the plug-in's folder still to delete: the user need not
  // wait for it. Any thread may run it; a kill before it ends leaves the next start to finish it.
  std::function<void()> leftToDo;
};

// What the download itself says against extracting what came, before anything is written:
// kInstalled when nothing.
InstallResult JudgeDownload(const DownloadRecord& download);

// Makes sure the entry's automatically chosen Plugins folder exists and extracts the package at
// packagePath (ANSI code page) into it.
InstallOutcome InstallPackage(const std::wstring& entry, const std::string& packagePath);

// Finishes or undoes an install that stopped halfway in either Plugins folder of the entry. The
// outcome is kInstalled when both folders hold one version whole; otherwise kPackageRefused with
// kRestoreIncomplete and the file that could not be put back, the record kept for the next try.
InstallOutcome RecoverPluginFolders(const std::wstring& entry);

// An install or a recovery is writing into a Plugins folder now; asked on any thread.
bool PluginWritesRunning();
// Returns once no install or recovery is writing into a Plugins folder.
void WaitForPluginWrites();
