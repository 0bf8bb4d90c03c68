/*
 * Builds the surroundings the tests run in: real folders, keys below HKEY_LOCAL_MACHINE,
 * environment variables and a hidden window with a list box. Creating steps go through Check,
 * which throws, so a broken setup ends the test instead of passing for a result; removing steps
 * ignore failure. TempFolder removes its folder on destruction, but registry keys and variables
 * outlive a test, so a test must reset those it relies on.
 */
#include "discovery/discovery_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "base/handles.h"
#include "base/text.h"

namespace fs = std::filesystem;

namespace vqtest {

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

std::wstring VersionKeyPath(const std::wstring& entry) { return L"SOFTWARE\\SketchUp\\" + entry; }

base::UniqueKey CreateKey(const std::wstring& path) {
  base::UniqueKey key;
  // Creates missing parent keys too and opens a key that already exists, so several helpers can
  // name the same entry.
  Check(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                        nullptr) == ERROR_SUCCESS,
        "cannot create a registry key");
  return key;
}

}  // namespace

TempFolder::TempFolder() {
  static int counter = 0;
  wchar_t temp[MAX_PATH + 1] = {};
  Check(GetTempPathW(MAX_PATH + 1, temp) > 0, "no temporary folder");
  path_ = std::wstring(temp) + L"vq-discovery-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(++counter);
  // Process ids come round again, so a run that died may have left a folder of this name, such as
  // vq-discovery-1234-1.
  RemoveTree(path_);
  MakeFolder(path_);
}

TempFolder::~TempFolder() { RemoveTree(path_); }

void MakeFolder(const std::wstring& path) {
  std::error_code error;
  fs::create_directories(fs::path(path), error);
  // create_directories returns false for a folder that already exists, so the error and the folder
  // itself decide.
  Check(!error && fs::is_directory(fs::path(path)), "cannot create a folder");
}

void MakeFile(const std::wstring& path) {
  MakeFolder(fs::path(path).parent_path().wstring());
  std::ofstream(fs::path(path)).put('x');
  Check(fs::is_regular_file(fs::path(path)), "cannot create a file");
}

void RemoveTree(const std::wstring& path) {
  std::error_code error;
  fs::remove_all(fs::path(path), error);
}

bool ExistsWide(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void SetVariable(const wchar_t* name, const std::wstring& value) {
  // An empty value passes null, which deletes the variable; deleting one that is not set fails,
  // and that failure is let through.
  Check(SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str()) || value.empty(),
        "cannot set a variable");
}

void RemoveSketchUpKey() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\SketchUp"); }

void AddVersionKey(const std::wstring& entry) { CreateKey(VersionKeyPath(entry)); }

void AddInstallLocationKey(const std::wstring& entry) { CreateKey(VersionKeyPath(entry) + L"\\InstallLocation"); }

void SetInstallLocation(const std::wstring& entry, const std::wstring& value) {
  // The size counts the closing null: a value of 4 units is stored as 10 bytes.
  SetInstallLocationBytes(entry, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)), REG_SZ);
}

void SetInstallLocationBytes(const std::wstring& entry, const void* data, DWORD bytes, DWORD type) {
  base::UniqueKey key = CreateKey(VersionKeyPath(entry) + L"\\InstallLocation");
  Check(RegSetValueExW(key.get(), nullptr, 0, type, static_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS,
        "cannot set a registry value");
}

ListWindow::ListWindow() {
  parent_ = CreateWindowExW(0, L"STATIC", L"versions", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  Check(parent_ != nullptr, "cannot create the test window");
  list_ = CreateWindowExW(0, L"LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, 0, 0, 280, 280,
                          parent_, nullptr, GetModuleHandleW(nullptr), nullptr);
  Check(list_ != nullptr, "cannot create the list box");
}

// Destroying the parent destroys the list box with it.
ListWindow::~ListWindow() { DestroyWindow(parent_); }

std::vector<std::wstring> ListWindow::Items() const {
  std::vector<std::wstring> items;
  const LRESULT count = SendMessageW(list_, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // LB_GETTEXTLEN leaves out the null that LB_GETTEXT writes: "SketchUp 2021" needs 14 units,
    // and the returned 13 cuts the text back.
    std::wstring text(SendMessageW(list_, LB_GETTEXTLEN, i, 0) + 1, L'\0');
    text.resize(SendMessageW(list_, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data())));
    items.push_back(text);
  }
  return items;
}

int ListWindow::Selection() const { return static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0)); }

void ListWindow::Add(const std::wstring& text) const {
  SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace vqtest
