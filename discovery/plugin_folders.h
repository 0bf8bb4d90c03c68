#pragma once
#include <string>

#include "discovery/plugin_names.h"

// Plug-in folder 1 (per user), 2 (all users), or the automatic choice; for IsPluginInstalled,
// kAutomatic asks about either folder.
enum class PluginFolder { kAutomatic = 0, kPerUser = 1, kAllUsers = 2 };

// The Plugins folder of a version entry, without a trailing backslash: per user (APPDATA), all
// users (ALLUSERSPROFILE), or chosen automatically: all users when the login name, and with it
// the per-user path, is not plain ASCII. Empty when the variable is not set or empty.
std::wstring GetPluginFolder(const std::wstring& entry, PluginFolder choice);
// The environment variable that folder is built from, "APPDATA" or "ALLUSERSPROFILE"; for the
// automatic choice, that of the folder it picks.
const wchar_t* PluginFolderVariable(PluginFolder choice);
// Whether the loader file (or anything of its name) is in folder 1, folder 2 or either.
bool IsPluginInstalled(const std::wstring& entry, PluginFolder which);

// Why the program cannot install into a Plugins folder. The extraction and the recovery of an
// install work through the code-page (ANSI) file interface, which names no path the code page
// cannot hold and none of MAX_PATH characters or more; so a folder must be held by the code page
// and leave room below it for the plug-in's folder as the install first makes it, under its staged
// name (vorlin_yun_quillo_toolbar.vq-new), a new folder that must itself leave room for an 8.3
// name. Everything else the program does with a Plugins folder takes any path.
enum class InstallFolderFault { kNone, kOutsideCodePage, kTooLong };
constexpr size_t kLongestInstallFolder = 260 - 12 - 1 - 33;  // MAX_PATH, and the staged folder's "\" and name
InstallFolderFault InstallFolderFaultOf(const std::wstring& folder);
