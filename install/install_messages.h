#pragma once
// What the install page tells the user about an install's outcome.
#include <string>

#include "install/install_package.h"

// The text of the failure box captioned "安装失败！": one sentence that says why, and, when a
// response came, a blank line and its header block (or its status line when the block did not
// fit), which support staff read. Never empty.
std::wstring InstallFailureText(const InstallOutcome& outcome, const DownloadRecord& download);

// What the start-up tells the user about an interrupted install it could not simply finish or
// undo: one sentence naming the file and what to do. "" when there is nothing to tell.
std::wstring RecoveryNoticeText(const FolderRecovery& notice);
