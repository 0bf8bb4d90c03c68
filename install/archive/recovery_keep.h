#pragma once
// The recovery's end when the new version is whole: what of the earlier version the record lists
// beside it (kept-back copies, a swapped folder's earlier tree) goes, then the record.
#include <atomic>
#include <string>

#include "base/reached_path.h"
#include "install/archive/install_journal.h"
#include "install/archive/install_recovery.h"
#include "install/archive/recovery_steps.h"

namespace recovery {

// stop, when given and it turns true, ends it between two files; what is left stays in the record.
RecoveryResult KeepNew(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal,
                       Listings& disk, const std::atomic<bool>* stop = nullptr);

}  // namespace recovery
