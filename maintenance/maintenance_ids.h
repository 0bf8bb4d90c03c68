#pragma once
// Control ids of the maintenance page Form3.
namespace form3 {

constexpr int kIdbUninstall = 102;    // Command1 index 0
constexpr int kIdgFunctions = 103;    // Frame2
constexpr int kIdgVersions = 104;     // Frame1
constexpr int kIdlVersions = 105;     // List1
constexpr int kIdbPluginFolder = 106;  // Command1 index 4
constexpr int kIdbSketchUpFolder = 107;  // Command1 index 6
constexpr int kIdbCheck = 108;        // Command1 index 7
constexpr int kIdbWebsite = 109;      // Command1 index 8

// The indexes of the Command1 group that exist.
constexpr int kUninstallIndex = 0;
constexpr int kPluginFolderIndex = 4;
constexpr int kSketchUpFolderIndex = 6;
constexpr int kCheckIndex = 7;
constexpr int kWebsiteIndex = 8;

}  // namespace form3
