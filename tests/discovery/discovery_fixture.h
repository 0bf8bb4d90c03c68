#pragma once
// What the discovery tests set up for real under Wine: folders, registry keys, environment
// variables and a list box.
#include <windows.h>

#include <string>
#include <vector>

namespace vqtest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::wstring& path() const { return path_; }  // no trailing backslash
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

void MakeFolder(const std::wstring& path);  // with its parents
void MakeFile(const std::wstring& path);    // with its parents, empty
void RemoveTree(const std::wstring& path);
bool ExistsWide(const std::wstring& path);  // through the wide API, as a check of the setup

// Sets or, with an empty value, removes a variable in the process's environment, which is where
// the program reads them, in UTF-16.
void SetVariable(const wchar_t* name, const std::wstring& value);

// HKLM\SOFTWARE\SketchUp and what the program reads below it.
void RemoveSketchUpKey();
void AddVersionKey(const std::wstring& entry);  // no InstallLocation below it
void AddInstallLocationKey(const std::wstring& entry);  // InstallLocation without a default value
void SetInstallLocation(const std::wstring& entry, const std::wstring& value);
void SetInstallLocationBytes(const std::wstring& entry, const void* data, DWORD bytes, DWORD type);

// A hidden top-level window holding a sorted list box, as the pages have.
class ListWindow {
 public:
  ListWindow();
  ~ListWindow();
  ListWindow(const ListWindow&) = delete;
  ListWindow& operator=(const ListWindow&) = delete;
  HWND list() const { return list_; }
  std::vector<std::wstring> Items() const;
  int Selection() const;  // LB_ERR when nothing is selected
  void Add(const std::wstring& text) const;

 private:
  HWND parent_ = nullptr;
  HWND list_ = nullptr;
};

}  // namespace vqtest
