#pragma once
// Control ids of the install page Form2, with the names of its design.
namespace form2 {

constexpr int kIconGroup1 = 102;  // the switch between the ways of listing versions
constexpr int kLabel2 = 103;      // caption "安装/更新插件" under Command1
constexpr int kLabel1 = 104;      // status text of a download and install
constexpr int kCommand2 = 105;    // launches the selected SketchUp
constexpr int kWinInet1 = 106;    // the download control (no window)
constexpr int kProgress1 = 107;   // download progress
constexpr int kFrame1 = 108;      // the version frame around List1
constexpr int kCommand1 = 109;    // downloads and installs the plug-in
constexpr int kList1 = 110;       // the version list
constexpr int kLabel3 = 111;      // caption "启动草图大师" under Command2

}  // namespace form2
