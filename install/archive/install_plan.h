#pragma once
// What an install will do, computed once from the package's listing and what is on disk, before
// anything is written. The plan is the install's record (install_journal.h): every file with its
// action (new, replacing a file, or inside the plug-in's folder written whole as a fresh sibling
// and swapped in), the folders to create, the earlier tree of the swapped folder and the files of
// it the package does not name. The writes, the roll-back, the recovery and the finishing step all
// read that one plan.
#include <string>
#include <vector>

#include "base/reached_path.h"
#include "install/archive/extract_result.h"
#include "install/archive/install_journal.h"
#include "install/archive/zip_reader.h"

// target: the Plugins folder, ANSI, with a trailing "\"; root: the same, resolved when the install
// began. Refuses what must not be written (the checks of ExtractZipPackage, package_extract.h);
// settles the copies that an install without a record left; then gives the plan, its files in the
// order of the package's file entries.
ExtractResult PlanInstall(const base::ResolvedFolder& root, const std::vector<PackageEntry>& entries,
                          const std::string& target, InstallPlan& plan);

// Where the plan writes a file first: beside its place under the staged suffix, or, inside the
// swapped folder, under its final name in the folder's fresh sibling.
std::string StagedPathOf(const std::string& target, const InstallPlan& plan, const PlannedFile& file);
