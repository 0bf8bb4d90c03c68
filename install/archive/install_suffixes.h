#pragma once
// The names of an install's own files: the suffix of a file's copy while it waits beside its place,
// that of a replaced file while it is kept back, and the record of an install under way, which lies
// at the top of the folder installed into. None ends in a name SketchUp loads.
inline constexpr char kStagedSuffix[] = ".vq-new";
inline constexpr char kKeptSuffix[] = ".vq-old";
inline constexpr char kJournalSuffix[] = ".vq-journal";
inline constexpr char kJournalName[] = "vorlin_yun_quillo_toolbar.vq-journal";
