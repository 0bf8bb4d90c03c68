#pragma once
#include <string>

// The file whose presence in a Plugins folder means the plug-in is installed there, and the
// plug-in's own folder beside it.
inline constexpr wchar_t kLoaderFileName[] = L"vorlin_yun_quillo_toolbar.rb";
inline constexpr wchar_t kPluginSubfolderName[] = L"vorlin_yun_quillo_toolbar";

// Folder choices and install-state questions.
constexpr int kAutomaticFolder = 0;  // also "either folder" for IsPluginInstalled
constexpr int kPerUserFolder = 1;
constexpr int kAllUsersFolder = 2;

// The Plugins folder of a version entry, without a trailing backslash: per user (APPDATA), all
// users (ALLUSERSPROFILE), or chosen automatically: all users when the login name, and with it
// the per-user path, is not plain ASCII. Empty for an unknown choice.
std::wstring GetPluginFolder(const std::wstring& entry, int choice);
// Whether the loader file (or anything of its name) is in folder 1, folder 2 or either (0).
bool IsPluginInstalled(const std::wstring& entry, int which);
// Whether any UTF-16 code unit is above 128.
bool HasNonAsciiChar(const std::wstring& text);
