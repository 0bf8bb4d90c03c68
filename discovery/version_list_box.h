#pragma once
// A page's version list: the list box both pages create alike, filling it from discovery, and the
// check that an action has a version to work on.
#include <windows.h>

#include "discovery/version_list.h"

namespace ui {
struct Drawn;
struct Form;
}  // namespace ui

struct VersionListDesign {
  int id = 0;
  int x = 0, y = 0, width = 0, height = 0;  // 1/96 inch
  int frameId = 0;  // the version frame around it, whose caption names the list for accessibility tools
};

// The sorted version list box with the pages' font, item height, tooltip and accessible name;
// null on failure.
HWND AddVersionList(ui::Form& form, const VersionListDesign& design);

// Appends the registry's versions to an empty list, falling back to the per-user and then the
// all-users folders; selects the first item, or tells the frame that SketchUp must be installed.
void ListVersionsFromRegistry(HWND list, ui::Drawn& frame);
// Refills the list with the version folders under one data root and selects the first item.
void ListVersionsFromFolders(HWND list, DataRoot root);
// Lists the data root that toggle names, then points toggle at the other one.
void SwitchVersionListing(HWND list, DataRoot& toggle);

// True when the list has a selected version; otherwise tells the user why not in a box owned by
// owner ("未检测到已安装的草图大师…" for an empty list, "请选择要操作的草图版本！").
bool CheckVersionChosen(HWND list, HWND owner);
