#pragma once
// Installing a downloaded package into a version's Plugins folder; no user interface.
#include <string>

#include "install/archive/package_extract.h"
#include "install/package_download.h"

enum class InstallResult {
  kInstalled,
  kServerUnreachable,     // no response with a status line came: refused, reset, silent, or no HTTP
  kServerError,           // the response's status is not a success (404, 500, ...)
  kDownloadCut,           // the body is not as long as its Content-Length announced
  kNoVersionChosen,       // no version was selected when the download ended
  kPluginsFolderFailed,   // the Plugins folder could not be made; subject: the folder
  kPackageRefused,        // the extraction stopped; extractStatus and subject say why
};

struct InstallOutcome {
  InstallResult result = InstallResult::kInstalled;
  std::wstring subject;  // what the result is about, when it names something
  ExtractStatus extractStatus = ExtractStatus::kDone;
};

// What the download itself says against extracting what came, before anything is written:
// kInstalled when nothing.
InstallResult JudgeDownload(const DownloadRecord& download);

// Makes sure the entry's automatically chosen Plugins folder exists and extracts the package at
// packagePath (ANSI code page) into it.
InstallOutcome InstallPackage(const std::wstring& entry, const std::string& packagePath);
