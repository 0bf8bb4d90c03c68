#pragma once
// Removing the plug-in from both Plugins folders of a version.
#include <functional>
#include <string>
#include <vector>

enum class UninstallResult { kNotInstalled, kSketchUpRunning, kCancelled, kDone, kFailed, kStoppedByLink };

// What is left in one Plugins folder after its cleaning, read from the disk afterwards.
struct FolderCleanup {
  std::wstring folder;
  bool loaderGone = false;
  bool subfolderGone = false;
  bool linkFound = false;  // a link or junction stopped a deletion: it and what lies behind it stay
  bool Clean() const { return loaderGone && subfolderGone; }
};

struct UninstallOutcome {
  UninstallResult result = UninstallResult::kNotInstalled;
  std::vector<FolderCleanup> cleaned;  // in the order cleaned: plug-in folder 1 before 2
};

// Deletes the loader file and then the plug-in subfolder of one Plugins folder, by handles
// (maintenance/links.h). Nothing is made writable first: a read-only, locked or protected file
// stays and shows in the result. Nothing is deleted through a link: a linked loader file stays,
// and so does a subfolder that is a link or holds one, whole. betweenWalks runs after the
// subfolder has been checked and before anything in it is deleted.
FolderCleanup CleanPluginFolder(const std::wstring& folder, const std::function<void()>& betweenWalks = {});

// The uninstall: nothing when the plug-in is not installed for the entry, nothing while SketchUp
// runs, nothing unless confirm() agrees; then cleans plug-in folder 1 and plug-in folder 2, each
// only if it holds the loader file at that moment. Done only when every cleaned folder is clean;
// StoppedByLink when a link kept something in place.
UninstallOutcome UninstallPlugin(const std::wstring& entry, const std::function<bool()>& confirm);
