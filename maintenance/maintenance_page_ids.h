#pragma once
// Control ids of the maintenance page Form3, with the names of its design. The buttons form the
// control array Command1; only some of its indexes exist.
namespace form3 {

constexpr int kCommand1Uninstall = 102;       // Command1(0): removes the plug-in
constexpr int kFrame2 = 103;                  // frame "功能模块" around the buttons
constexpr int kFrame1 = 104;                  // the version frame around List1
constexpr int kList1 = 105;                   // the version list
constexpr int kCommand1PluginFolder = 106;    // Command1(4): opens plug-in folder 1
constexpr int kCommand1SketchUpFolder = 107;  // Command1(6): shows SketchUp's program folder
constexpr int kCommand1Check = 108;           // Command1(7): the environment check
constexpr int kCommand1Website = 109;         // Command1(8): the vendor website

// The indexes of the Command1 array that exist.
constexpr int kUninstallIndex = 0;
constexpr int kPluginFolderIndex = 4;
constexpr int kSketchUpFolderIndex = 6;
constexpr int kCheckIndex = 7;
constexpr int kWebsiteIndex = 8;

}  // namespace form3
