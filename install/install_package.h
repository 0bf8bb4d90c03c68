#pragma once
// Installing a downloaded package into a version's Plugins folder; no user interface.
#include <string>

#include "install/archive/package_extract.h"

enum class InstallResult {
  kInstalled,
  kNoVersionChosen,       // no version was selected when the download ended
  kPluginsFolderFailed,   // the Plugins folder could not be made; subject: the folder
  kFolderNotInCodePage,   // the Plugins folder cannot be named in the ANSI code page; subject: the folder
  kPackageRefused,        // the extraction stopped; extractStatus and subject say why
};

struct InstallOutcome {
  InstallResult result = InstallResult::kInstalled;
  std::wstring subject;  // what the result is about, when it names something
  ExtractStatus extractStatus = ExtractStatus::kDone;
};

// Makes sure the entry's automatically chosen Plugins folder exists and extracts the package at
// packagePath (ANSI code page) into it.
InstallOutcome InstallPackage(const std::wstring& entry, const std::string& packagePath);
