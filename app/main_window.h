#pragma once
// The main window Form1: three tab pages and the status bar.
#include <windows.h>

#include <string>

struct MainWindow {
  HWND hwnd = nullptr;
  HWND tabs = nullptr;    // TabControl1, id 102
  HWND status = nullptr;  // Status1, id 103
};

MainWindow& TheMainWindow();

// Builds the main window and shows it modally; returns when it is gone (at once if it can't be made).
void ShowMainWindow();
void FillStatusPanels();
// "yyyy-mm-dd".
std::wstring FormatDate(const SYSTEMTIME& date);
