#pragma once
// The names of the plug-in and of an install's own files: the suffix of a file's copy while it
// waits beside its place, that of a replaced file while it is kept back, the record of an install
// under way, which lies at the top of the folder installed into, the suffix of what a recovery set
// aside rather than delete, and the file inside the plug-in's folder that names the install that
// wrote it. None ends in a name SketchUp loads, and no package may name one.
inline constexpr char kStagedSuffix[] = ".vq-new";
inline constexpr char kKeptSuffix[] = ".vq-old";
inline constexpr char kJournalSuffix[] = ".vq-journal";
inline constexpr char kJournalName[] = "vorlin_yun_quillo_toolbar.vq-journal";
inline constexpr char kSetAsideSuffix[] = ".vq-aside";
inline constexpr char kSetAsideName[] = "vorlin_yun_quillo_toolbar.vq-journal.vq-aside";
// What earlier releases set aside under: still the program's own, which the uninstall removes.
inline constexpr char kEarlierSetAsideSuffix[] = ".vq-damaged";
inline constexpr char kLockSuffix[] = ".vq-lock";
inline constexpr char kInstallIdSuffix[] = ".vq-id";
inline constexpr char kInstallIdName[] = "vorlin_yun_quillo_toolbar.vq-id";

// The plug-in's own names at a Plugins folder's top: the loader, and the folder an update swaps
// in whole.
inline constexpr char kLoaderName[] = "vorlin_yun_quillo_toolbar.rb";
inline constexpr char kPluginFolderName[] = "vorlin_yun_quillo_toolbar";
