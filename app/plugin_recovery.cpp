#include "app/plugin_recovery.h"

#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "discovery/version_list.h"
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

bool RecoverBeforeUninstall(const std::wstring& entry) {
  return RecoverPluginFolders(entry).result == InstallResult::kInstalled;
}
