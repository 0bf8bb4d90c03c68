#include "install/archive/file_steps.h"

FileStepFault fileStepFault = nullptr;
FlushObserver flushObserver = nullptr;

namespace {
// Short pauses: a scanner's hold lasts a few hundred milliseconds, and a free moment between two
// holds can be shorter than a tenth of a second.
constexpr int kTries = 40;
constexpr DWORD kPauseMs = 50;

bool Try(FileStep kind, const std::string& path, const std::function<bool()>& step) {
  if (fileStepFault) {
    if (DWORD error = fileStepFault(kind, path)) {
      SetLastError(error);
      return false;
    }
  }
  return step();
}
}  // namespace

bool IsBriefHold(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

bool Retried(FileStep kind, const std::string& path, const std::function<bool()>& step) {
  for (int attempt = 1;; ++attempt) {
    if (Try(kind, path, step)) return true;
    DWORD error = GetLastError();
    if (attempt == kTries || !IsBriefHold(error)) return false;
    Sleep(kPauseMs);
    SetLastError(error);
  }
}

bool FlushedToDisk(HANDLE file, const std::string& path) {
  if (!Retried(FileStep::kFlush, path, [&] { return FlushFileBuffers(file) != 0; })) return false;
  if (flushObserver) flushObserver(file, path);
  return true;
}
