#pragma once
// The plug-in's own names in a Plugins folder, and every name derived from them: the loader and
// the folder that make the plug-in, and the install's own files beside them (a file's copy while it
// waits beside its place, a replaced file's while it is kept back, the record of an install under
// way, the lock of a writer, what a recovery set aside, the id that binds a folder to its record).
// None ends in a name SketchUp loads, and no package may name one. Discovery, the install engine,
// the uninstall and the application read them from here; base/ knows none of them.

// The file whose presence in a Plugins folder means the plug-in is installed there, and the
// plug-in's own folder beside it, which an update swaps in whole.
inline constexpr char kLoaderName[] = "vorlin_yun_quillo_toolbar.rb";
inline constexpr char kPluginFolderName[] = "vorlin_yun_quillo_toolbar";
inline constexpr wchar_t kLoaderFileName[] = L"vorlin_yun_quillo_toolbar.rb";
inline constexpr wchar_t kPluginSubfolderName[] = L"vorlin_yun_quillo_toolbar";

inline constexpr char kStagedSuffix[] = ".vq-new";
inline constexpr char kKeptSuffix[] = ".vq-old";
inline constexpr char kJournalSuffix[] = ".vq-journal";
inline constexpr char kJournalName[] = "vorlin_yun_quillo_toolbar.vq-journal";
inline constexpr char kSetAsideSuffix[] = ".vq-aside";
inline constexpr char kSetAsideName[] = "vorlin_yun_quillo_toolbar.vq-journal.vq-aside";
// What earlier releases set aside under: still the program's own, which the uninstall removes.
inline constexpr char kEarlierSetAsideSuffix[] = ".vq-damaged";
// An empty file, held without sharing by whoever writes the folder (base/folder_lock.h).
inline constexpr char kLockSuffix[] = ".vq-lock";
inline constexpr wchar_t kLockName[] = L"vorlin_yun_quillo_toolbar.vq-lock";
// Inside the plug-in's folder while an update's record lasts.
inline constexpr char kInstallIdSuffix[] = ".vq-id";
inline constexpr char kInstallIdName[] = "vorlin_yun_quillo_toolbar.vq-id";

// The download's target in the temporary folder.
inline constexpr wchar_t kTempPackageName[] = L"vorlin_yun_quillo_toolbar.tmp";
