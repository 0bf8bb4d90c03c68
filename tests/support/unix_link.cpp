#include "support/unix_link.h"

#include <windows.h>

#include <cstring>

#include "base/handles.h"

namespace vqtest {

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring QuotedUnixName(const std::wstring& path) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  const char* name = unixName ? unixName(path.c_str()) : nullptr;
  // The names are UTF-8 on the Unix side; the shell below gets them as UTF-16 from Wine.
  if (!name) return {};
  int length = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
  std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, name, -1, wide.data(), length);
  return L"'" + wide + L"'";
}

// Runs a shell line and waits for it; Wine may signal a Unix process's end early, so the caller
// waits for what the line makes as well.
bool RunShell(const std::wstring& line) {
  std::wstring commandLine = L"/bin/sh -c \"" + line + L"\"";
  STARTUPINFOW startup{sizeof(startup)};
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\sh", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  base::UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);
  WaitForSingleObject(processHandle.get(), 10000);
  return true;
}

template <typename Done>
bool WaitFor(Done done) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(10))
    if (done()) return true;
  return false;
}

}  // namespace

bool MakeUnixLink(const std::wstring& link, const std::wstring& target) {
  const std::wstring from = QuotedUnixName(target), to = QuotedUnixName(link);
  if (from.empty() || to.empty() || !RunShell(L"ln -s " + from + L" " + to)) return false;
  return WaitFor([&] { return Exists(link); });
}

bool RemoveUnixLink(const std::wstring& link) {
  // Wine's Unix name of a link is that of its target: the link is named through its folder.
  const size_t slash = link.find_last_of(L'\\');
  if (slash == std::wstring::npos) return false;
  std::wstring at = QuotedUnixName(link.substr(0, slash));
  if (!at.empty()) at = at.substr(0, at.size() - 1) + L"/" + link.substr(slash + 1) + L"'";
  if (at.empty() || !RunShell(L"rm -f " + at)) return false;
  return WaitFor([&] { return !Exists(link); });
}

bool SwapFolderForLink(const std::wstring& path, const std::wstring& movedTo, const std::wstring& target) {
  const std::wstring at = QuotedUnixName(path), moved = QuotedUnixName(movedTo), to = QuotedUnixName(target);
  if (at.empty() || moved.empty() || to.empty() || !RunShell(L"mv " + at + L" " + moved + L" && ln -s " + to + L" " + at))
    return false;
  return WaitFor([&] { return Exists(movedTo) && Exists(path); });
}

}  // namespace vqtest
