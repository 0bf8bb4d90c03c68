#pragma once
// The environment check: known causes of a plug-in that fails to install or load, reported
// together, numbered, in one message box.
#include <windows.h>

#include <string>

#include "discovery/plugin_folders.h"

struct EnvironmentInputs {
  std::wstring entry;       // the version entry
  std::wstring installDir;  // GetSketchUpInstallDir(entry, false); empty when the registry has none
  std::wstring userName;    // the login user name as the second check reads it
  std::wstring userNameAgain;  // read again for the third check, at the moment that check runs
  bool inFolder1 = false;   // the loader file lies in plug-in folder 1
  bool inFolder2 = false;   // ... in plug-in folder 2
  // Why the install cannot write the Plugins folder it would choose (InstallFolderFaultOf).
  InstallFolderFault installFolder = InstallFolderFault::kNone;
};

// The numbered findings, each followed by an empty line; empty when nothing was found.
std::wstring BuildEnvironmentReport(const EnvironmentInputs& inputs);

// Reads the inputs afresh for the entry and shows the report (or that all is well) in an
// information box owned by owner.
void RunEnvironmentCheck(const std::wstring& entry, HWND owner);
