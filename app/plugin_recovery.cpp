#include "app/plugin_recovery.h"

#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/handles.h"
#include "base/folder_lock.h"
#include "base/text.h"
#include "discovery/plugin_folders.h"
#include "discovery/version_list.h"
#include "install/archive/install_journal.h"
#include "install/archive/install_recovery.h"
#include "discovery/plugin_names.h"
#include "install/install_messages.h"
#include "install/install_package.h"

namespace {

struct StartupRecovery {
  std::mutex lock;
  bool running = false;
  HWND closeWaiting = nullptr;  // the window whose close waits for the recovery's end
  HWND notify = nullptr;
  UINT endedMessage = 0;
  FolderRecovery notice;  // the first thing the user should hear of; read once the thread has ended
};
StartupRecovery recovery;

// Every version either listing can show: the page may be switched to the data folders.
std::vector<std::wstring> AllVersions() {
  std::set<std::wstring> entries;
  for (const std::wstring& entry : FindRegistryVersions()) entries.insert(entry);
  for (DataRoot root : {DataRoot::kPerUser, DataRoot::kAllUsers})
    for (const std::wstring& entry : FindFolderVersions(root)) entries.insert(entry);
  return {entries.begin(), entries.end()};
}

void RecoverAll() {
  try {
    // A folder that stays unfinished keeps its record; the next start, install or uninstall tries
    // again, and an install or uninstall says so.
    FolderRecovery notice;
    for (const std::wstring& entry : AllVersions()) RecoverPluginFolders(entry, &notice);
    std::lock_guard<std::mutex> hold(recovery.lock);
    recovery.notice = notice;
  } catch (const std::exception&) {
  }
  std::lock_guard<std::mutex> hold(recovery.lock);
  recovery.running = false;
  PostMessageW(recovery.notify, recovery.endedMessage, 0, 0);
  if (recovery.closeWaiting) PostMessageW(recovery.closeWaiting, WM_CLOSE, 0, 0);
  recovery.closeWaiting = nullptr;
}

std::wstring Wide(const char* name) { return base::FromAnsi(name); }

// Every copy an install may leave beside the plug-in in folder: what its record lists (a file's
// staged and kept copies, the swapped folder's two trees), then the loader's and the folder's own,
// which a record cannot name otherwise. Listed whether there or not; the uninstall looks.
std::vector<std::wstring> InstallCopies(const std::wstring& folder) {
  std::vector<std::wstring> copies;
  std::set<std::wstring> listed;
  auto add = [&](const std::wstring& path) {
    if (listed.insert(base::FoldedCase(path)).second) copies.push_back(path);
  };
  const std::wstring top = folder + L"\\";
  if (std::optional<std::string> ansi = base::ToAnsi(top)) {
    InstallPlan journal;
    if (ReadJournal(*ansi, journal) == JournalState::kWhole) {
      for (const PlannedFile& file : journal.files)
        if (!file.swapped)
          for (const char* suffix : {kStagedSuffix, kKeptSuffix}) add(top + base::FromAnsi(file.path + suffix));
      if (!journal.swapFolder.empty())
        for (const char* suffix : {kStagedSuffix, kKeptSuffix}) add(top + base::FromAnsi(journal.swapFolder + suffix));
    }
  }
  for (const char* name : {kLoaderName, kPluginFolderName})
    for (const char* suffix : {kStagedSuffix, kKeptSuffix}) add(top + Wide(name) + Wide(suffix));
  // What a recovery set aside, this release's and earlier ones': the program's own, under suffixes
  // no package may name.
  for (const char* suffix : {kSetAsideSuffix, kEarlierSetAsideSuffix}) {
    const std::wstring wanted = base::FoldedCase(Wide(suffix));
    WIN32_FIND_DATAW data{};
    base::UniqueFind find(FindFirstFileW((top + L"*" + Wide(suffix)).c_str(), &data));
    if (!find) continue;
    do {
      // The pattern matches short names too: the long name must end so itself.
      const std::wstring name = base::FoldedCase(data.cFileName);
      if (name.size() > wanted.size() && name.compare(name.size() - wanted.size(), wanted.size(), wanted) == 0)
        add(top + data.cFileName);
    } while (FindNextFileW(find.get(), &data));
  }
  return copies;
}

}  // namespace

void StartStartupRecovery(HWND notify, UINT endedMessage) {
  std::lock_guard<std::mutex> hold(recovery.lock);
  if (recovery.running) return;
  recovery.notify = notify;
  recovery.endedMessage = endedMessage;
  try {
    std::thread(RecoverAll).detach();
    recovery.running = true;
  } catch (const std::system_error&) {
    // No thread to be had: the next install or uninstall recovers its own folder.
  }
}

bool RecoveryLetsClose(HWND closing) {
  std::lock_guard<std::mutex> hold(recovery.lock);
  if (!recovery.running) return true;
  recovery.closeWaiting = closing;
  return false;
}

std::wstring TakeStartupRecoveryNotice() {
  std::lock_guard<std::mutex> hold(recovery.lock);
  if (recovery.running) return {};
  std::wstring text = RecoveryNoticeText(recovery.notice);
  recovery.notice = {};
  return text;
}

FolderHold HoldForUninstall(const std::wstring& entry, const std::function<void(const FolderHold&)>& removal) {
  // An update's finishing step deletes what the uninstall is about to delete anyway: stopped (it
  // holds the writers' lock), what it left is in the record, whose copies the uninstall removes.
  StopFinishing();
  // Against this process's own writers (the start-up recovery, an install, an update's finishing
  // step); the lock files keep other processes out.
  const WritesToken writes = WritesToken::Take();
  std::vector<base::FolderLock> locks;
  std::vector<std::wstring> folders;
  for (PluginFolder choice : {PluginFolder::kPerUser, PluginFolder::kAllUsers}) {
    const std::wstring folder = GetPluginFolder(entry, choice);
    // A folder with neither is not touched: no lock file is made where nothing will change.
    if (folder.empty() || (!base::PathExists(folder + L"\\" + kLoaderFileName) &&
                           !base::PathExists(folder + L"\\" + Wide(kJournalName))))
      continue;
    base::FolderLock lock = base::FolderLock::Take(folder, kLockName);
    if (lock.state() == base::FolderLock::State::kBusy) return {UninstallResult::kBusy, folder, {}};
    if (!lock) return {UninstallResult::kCannotLock, folder + L"\\" + kLockName, {}};
    locks.push_back(std::move(lock));
    folders.push_back(folder);
  }
  FolderRecovery notice;
  const InstallOutcome recovered = RecoverPluginFolders(entry, &notice);
  if (recovered.result != InstallResult::kInstalled) {
    if (recovered.extractStatus == ExtractStatus::kBusy) return {UninstallResult::kBusy, recovered.subject, {}};
    return {UninstallResult::kRecoveryFailed, recovered.subject, {}};
  }
  FolderHold hold;
  hold.notice = RecoveryNoticeText(notice);
  for (const std::wstring& folder : folders)
    hold.folders.push_back({folder, InstallCopies(folder), folder + L"\\" + Wide(kJournalName)});
  removal(hold);
  return hold;
}
