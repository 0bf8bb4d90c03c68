#pragma once
// One step for each file of a list, on a few threads at once: under Wine most of a rename's or an
// open's time goes to looking up its path, and lookups of different files run side by side.
#include <cstddef>
#include <functional>

// Calls step(i) for each i below count until a step fails, and returns the lowest index whose
// step failed, or count when none did. Every index below the one returned has had its step; some
// above it may have had theirs too. Steps of different indices must share no state. A step that
// throws stops the others, and its exception comes out here once every thread has ended.
size_t RunStepsUntilFailure(size_t count, const std::function<bool(size_t)>& step);
