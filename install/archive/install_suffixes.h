#pragma once
// The names of the plug-in and of an install's own files: the suffix of a file's copy while it
// waits beside its place, that of a replaced file while it is kept back, the record of an install
// under way, which lies at the top of the folder installed into, and the name a record that cannot
// be trusted is set aside under. None ends in a name SketchUp loads.
inline constexpr char kStagedSuffix[] = ".vq-new";
inline constexpr char kKeptSuffix[] = ".vq-old";
inline constexpr char kJournalSuffix[] = ".vq-journal";
inline constexpr char kJournalName[] = "vorlin_yun_quillo_toolbar.vq-journal";
inline constexpr char kSetAsideSuffix[] = ".vq-damaged";
inline constexpr char kSetAsideName[] = "vorlin_yun_quillo_toolbar.vq-damaged";
inline constexpr char kLockSuffix[] = ".vq-lock";

// The only names at a Plugins folder's top that the package and the record may name.
inline constexpr char kLoaderName[] = "vorlin_yun_quillo_toolbar.rb";
inline constexpr char kPluginFolderName[] = "vorlin_yun_quillo_toolbar";
