// Stand-in browser and file manager for tests: appends what the shell asked it to open to a file
// in C:\vq-tools. A URL goes to opened-urls.txt; with --folder, a folder to opened-folders.txt.
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

void Append(const wchar_t* file, const std::wstring& line) {
  if (FILE* f = _wfopen(file, L"a, ccs=UTF-8")) {
    fwprintf(f, L"%ls\n", line.c_str());
    fclose(f);
  }
}

// The folder as the shell put it in: "%1" of the command, taken from the raw command line,
// since a folder ending in a backslash would escape the closing quote for CommandLineToArgvW.
std::wstring FolderArgument(const wchar_t* commandLine) {
  const wchar_t* after = std::wcsstr(commandLine, L"--folder");
  std::wstring folder = after ? after + 8 : L"";
  folder.erase(0, folder.find_first_not_of(L' '));
  while (!folder.empty() && folder.back() == L' ') folder.pop_back();
  if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
  return folder;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR cmdLine, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc > 1 && std::wcscmp(argv[1], L"--folder") == 0) {
    Append(L"C:\\vq-tools\\opened-folders.txt", FolderArgument(GetCommandLineW()));
  } else {
    Append(L"C:\\vq-tools\\opened-urls.txt", argc > 1 ? argv[1] : cmdLine);
  }
  return 0;
}
