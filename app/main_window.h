#pragma once
// The main window Form1: three tab pages and the status bar.

// Builds the main window and shows it modally; returns when it is gone (at once if it can't be made).
void ShowMainWindow();
