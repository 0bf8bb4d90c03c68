// The platform's floors for the install benchmark (bench/install.sh), each the least a program
// must do for the same package, timed in the same prefix and run as the program:
//
//   install-floors.exe write PACKAGE FOLDER RUNS
//       the package's files written in place with CreateFile/WriteFile/CloseHandle only;
//   install-floors.exe flushed PACKAGE FOLDER RUNS
//       the same, each file's data flushed to the disk (FlushFileBuffers) before it is closed: the
//       least an install must do whose files hold after a power cut;
//   install-floors.exe beside PACKAGE EARLIER FOLDER RUNS
//       the package's files written in place into a folder that already holds EARLIER's (written
//       untimed before each pass): the least an update must do whose earlier files all stay, as an
//       update whose names all changed carries every earlier file the package does not name;
//   install-floors.exe swap PACKAGE FOLDER RUNS
//       an update by folder swap over an existing copy: the files of each top folder written under
//       their final names into a fresh sibling folder, the few files at the top staged beside and
//       moved over their copies, then two renames per top folder (the old one aside, the new one
//       in) and the old tree deleted; also prints the deletion alone, "swap delete median ms: N";
//   install-floors.exe download URL FILE RUNS [READ_BYTES [cache]]
//       a plain WinINet download of the package into a file, READ_BYTES a read (4096 unless
//       given), the body kept out of WinINet's cache unless "cache" is given.
//
// The package is inflated into memory first, untimed. Prints "<mode> median ms: N" and the time of
// the untimed first pass, "<mode> first ms: N".
#include <windows.h>
#include <unzip.h>
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using bench::Median;
using bench::Narrow;
using bench::NowMs;
using bench::RemoveTree;

struct File {
  std::string path;  // relative, with "\"
  std::string data;
};

std::vector<File> Inflated(const std::string& package) {
  std::vector<File> files;
  unzFile archive = unzOpen64(package.c_str());
  if (!archive) return files;
  for (int at = unzGoToFirstFile(archive); at == UNZ_OK; at = unzGoToNextFile(archive)) {
    char name[1024] = {};
    unz_file_info64 info{};
    unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    File file{name, std::string(info.uncompressed_size, '\0')};
    std::replace(file.path.begin(), file.path.end(), '/', '\\');
    unzOpenCurrentFile(archive);
    unzReadCurrentFile(archive, file.data.data(), static_cast<unsigned>(file.data.size()));
    unzCloseCurrentFile(archive);
    if (file.path.back() != '\\') files.push_back(std::move(file));
  }
  unzClose(archive);
  return files;
}

void MakeFolders(const std::string& root, const std::vector<File>& files) {
  for (const File& file : files)
    for (size_t at = file.path.find('\\'); at != std::string::npos; at = file.path.find('\\', at + 1))
      CreateDirectoryA((root + file.path.substr(0, at)).c_str(), nullptr);
}

bool Write(const std::string& path, const std::string& data, bool flush = false) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) && written == data.size();
  if (flush) ok = ok && FlushFileBuffers(file);
  CloseHandle(file);
  return ok;
}

// One timed pass; -1 when a file operation failed.
double WritePass(const std::vector<File>& files, const std::string& folder, bool flush = false) {
  RemoveTree(folder);
  bench::CreateFolderPath(folder);
  std::string root = folder + "\\";
  double start = NowMs();
  MakeFolders(root, files);
  for (const File& file : files)
    if (!Write(root + file.path, file.data, flush)) return -1;
  return NowMs() - start;
}

double BesidePass(const std::vector<File>& files, const std::vector<File>& earlier, const std::string& folder) {
  if (WritePass(earlier, folder) < 0) return -1;
  std::string root = folder + "\\";
  double start = NowMs();
  MakeFolders(root, files);
  for (const File& file : files)
    if (!Write(root + file.path, file.data)) return -1;
  return NowMs() - start;
}

constexpr char kNewSibling[] = ".swap-new";
constexpr char kOldSibling[] = ".swap-old";

// deleteMs: the deletion of the old trees, the last step.
double SwapPass(const std::vector<File>& files, const std::string& folder, double& deleteMs) {
  if (WritePass(files, folder) < 0) return -1;  // the existing copy, untimed
  std::string root = folder + "\\";
  std::set<std::string> tops;
  std::vector<File> placed;  // paths in the fresh siblings, or beside a file at the top
  for (const File& file : files) {
    size_t at = file.path.find('\\');
    if (at == std::string::npos) {
      placed.push_back({file.path + ".new", file.data});
      continue;
    }
    tops.insert(file.path.substr(0, at));
    placed.push_back({file.path.substr(0, at) + kNewSibling + file.path.substr(at), file.data});
  }
  double start = NowMs();
  MakeFolders(root, placed);
  for (const File& file : placed)
    if (!Write(root + file.path, file.data)) return -1;
  for (const File& file : files)
    if (file.path.find('\\') == std::string::npos &&
        !MoveFileExA((root + file.path + ".new").c_str(), (root + file.path).c_str(), MOVEFILE_REPLACE_EXISTING))
      return -1;
  for (const std::string& top : tops)
    if (!MoveFileExA((root + top).c_str(), (root + top + kOldSibling).c_str(), 0) ||
        !MoveFileExA((root + top + kNewSibling).c_str(), (root + top).c_str(), 0))
      return -1;
  double swapped = NowMs();
  for (const std::string& top : tops) RemoveTree(root + top + kOldSibling);
  double end = NowMs();
  deleteMs = end - swapped;
  return end - start;
}

double DownloadPass(const std::wstring& url, const std::wstring& path, DWORD readBytes, bool cacheWrite) {
  double start = NowMs();
  HINTERNET session = InternetOpenW(L"floor", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  const DWORD flags = INTERNET_FLAG_RELOAD | (cacheWrite ? 0 : INTERNET_FLAG_NO_CACHE_WRITE);
  HINTERNET request = session ? InternetOpenUrlW(session, url.c_str(), nullptr, 0, flags, 0) : nullptr;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = request && file != INVALID_HANDLE_VALUE;
  std::vector<char> chunk(readBytes);
  DWORD read = 0, written = 0;
  while (ok && InternetReadFile(request, chunk.data(), readBytes, &read) && read > 0)
    ok = WriteFile(file, chunk.data(), read, &written, nullptr) && written == read;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (request) InternetCloseHandle(request);
  if (session) InternetCloseHandle(session);
  return ok ? NowMs() - start : -1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring mode = argv[1] ? argv[1] : L"";
  const bool beside = mode == L"beside", download = mode == L"download";
  if (argc != (beside ? 6 : 5) && !(download && (argc == 6 || argc == 7))) {
    std::fprintf(stderr, "usage: install-floors write|flushed|swap PACKAGE FOLDER RUNS | beside PACKAGE EARLIER FOLDER RUNS"
                         " | download URL FILE RUNS [READ_BYTES [cache]]\n");
    return 2;
  }
  const DWORD readBytes = download && argc >= 6 ? static_cast<DWORD>(std::max(1, _wtoi(argv[5]))) : 4096;
  const bool cacheWrite = argc == 7 && std::wstring(argv[6]) == L"cache";
  const std::string folder = download ? std::string() : Narrow(argv[beside ? 4 : 3]);
  int runs = std::max(1, _wtoi(argv[beside ? 5 : 4]));
  std::vector<File> files, earlier;
  if (!download) {
    files = Inflated(Narrow(argv[2]));
    if (beside) earlier = Inflated(Narrow(argv[3]));
    if (files.empty() || (beside && earlier.empty())) return 1;
  }
  std::vector<double> times, deletes;
  double first = 0;
  for (int i = 0; i <= runs; ++i) {  // the first is a warm-up
    double deleteMs = 0;
    double ms = mode == L"write"     ? WritePass(files, folder)
                : mode == L"flushed" ? WritePass(files, folder, true)
                : beside             ? BesidePass(files, earlier, folder)
                : mode == L"swap"    ? SwapPass(files, folder, deleteMs)
                                     : DownloadPass(argv[2], argv[3], readBytes, cacheWrite);
    if (ms < 0) {
      std::fprintf(stderr, "%ls: a file operation failed\n", argv[1]);
      return 1;
    }
    if (i > 0) {
      times.push_back(ms);
      deletes.push_back(deleteMs);
    } else {
      first = ms;
    }
  }
  if (!download) RemoveTree(folder);
  double median = Median(times);
  if (mode == L"swap") std::printf("swap delete median ms: %.1f\n", Median(deletes));
  // The first pass of a process pays for what a library sets up once; the program, started afresh
  // for each install, pays for it in every one.
  std::printf("%ls first ms: %.1f\n", argv[1], first);
  std::printf("%ls median ms: %.1f\n", argv[1], median);
  return 0;
}
