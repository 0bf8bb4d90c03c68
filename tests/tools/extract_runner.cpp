// Extracts a package as the install does, in a process of its own, so that a test can kill it in
// the middle.   extract-runner.exe PACKAGE TARGET   (exit code: the extraction's status)
#include <windows.h>

#include <optional>
#include <string>

#include "base/text.h"
#include "install/archive/package_extract.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 100;
  std::optional<std::string> package = base::ToAnsi(argv[1]), target = base::ToAnsi(argv[2]);
  if (!package || !target) return 101;
  return static_cast<int>(ExtractZipPackage(*package, *target, nullptr).status);
}
