#pragma once
// The suffixes of an install's own copies: appended to a file's name while it waits beside its
// place, and to a replaced file's name while it is kept back. Neither ends in a name SketchUp loads.
inline constexpr char kStagedSuffix[] = ".vq-new";
inline constexpr char kKeptSuffix[] = ".vq-old";
