// Holds a Plugins folder's writers' lock as another copy of the program would while it installs,
// until it is ended.   lock-holder.exe FOLDER   (exit code 1: the lock could not be taken)
#include <windows.h>

#include "base/folder_lock.h"
#include "discovery/plugin_names.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 100;
  base::FolderLock lock = base::FolderLock::Take(argv[1], kLockName);
  if (!lock) return 1;
  Sleep(INFINITE);
  return 0;
}
