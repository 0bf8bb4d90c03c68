#pragma once
// Deleting the plug-in's own files from a Plugins folder by handles, never through a link: each
// item is opened, checked to lead to its own path under the Plugins folder as it was resolved when
// the cleaning began (base/reached_path.h), and deleted through that same handle. A junction, a
// symbolic link or a file link stays, and so does what lies behind it.
#include <functional>
#include <string>

#include "base/reached_path.h"

enum class Removal { kRemoved, kStoppedByLink, kFailed };

// What a removal did, and the first item that stopped it: the link, or the file or folder that
// could not be deleted ("" when removed).
struct RemovalResult {
  Removal removal = Removal::kRemoved;
  std::wstring stoppedAt;
};

// Deletes the file at path (below root) through its own handle, a read-only file made writable
// through that handle first; a link or a folder of that name stays. kFailed when the file is held
// or cannot be opened.
RemovalResult RemoveOwnFile(const base::ResolvedFolder& root, const std::wstring& path);

// Deletes the folder at path (below root) with everything in it. It is walked whole first, and
// left whole when a link lies anywhere in it; then deleted from the bottom up, each item checked
// again through the handle that deletes it, the folders on the way held so that they cannot be
// renamed meanwhile. A link met then stops the deleting at once. betweenWalks runs after the first
// walk, before the first deletion.
RemovalResult RemoveOwnTree(const base::ResolvedFolder& root, const std::wstring& path,
                            const std::function<void()>& betweenWalks = {});
