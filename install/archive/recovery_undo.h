#pragma once
// The recovery's end when the new version is not whole: the earlier version put back as the record
// lists it (nothing moved while another program holds a file it would move), then the record.
#include <string>

#include "base/reached_path.h"
#include "install/archive/install_journal.h"
#include "install/archive/install_recovery.h"
#include "install/archive/recovery_steps.h"

namespace recovery {

RecoveryResult Undo(const base::ResolvedFolder& root, const std::string& folder, const InstallPlan& journal,
                    Listings& disk);

}  // namespace recovery
