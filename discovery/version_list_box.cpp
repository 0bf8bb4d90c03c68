/*
 * Creates the version list box, fills it from the registry or the data folders, and checks it
 * before an action. Filling ends with the first item selected when there is one, so
 * CheckVersionChosen normally finds a selection.
 */
#include "discovery/version_list_box.h"

#include "ui/accessible.h"
#include "ui/control.h"
#include "ui/dpi.h"
#include "ui/drawn.h"
#include "ui/form.h"
#include "ui/list_box.h"
#include "ui/message_box.h"
#include "ui/page.h"
#include "ui/tooltip.h"

HWND AddVersionList(ui::Form& form, const VersionListDesign& design) {
  ui::ControlSpec control;
  control.keyword = L"LISTBOX";
  control.id = design.id;
  control.x = design.x, control.y = design.y, control.width = design.width, control.height = design.height;
  // LBS_SORT orders the items by text, so index 0 is the first by name, not the first one found.
  control.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  control.exStyle = WS_EX_CLIENTEDGE;
  HWND list = ui::AddControl(form, control);
  if (!list) return nullptr;
  // The font first: setting one resets the item height.
  ui::SetControlFont(list, ui::kPageFont);
  ui::ListBox(list).SetItemHeight(ui::ScaleY(18));
  ui::SetTooltip(list, L"当前已安装的SU版本列表");
  ui::NameAfterDrawn(list, design.frameId);
  return list;
}

void ListVersionsFromRegistry(HWND list, ui::Drawn& frame) {
  ui::ListBox box(list);
  for (const std::wstring& entry : FindRegistryVersions()) box.Add(entry);
  // Each fallback runs only while the list is still empty, so per-user folders, once found, hide
  // the all-users ones.
  if (box.Count() <= 0) ListVersionsFromFolders(list, DataRoot::kPerUser);
  if (box.Count() <= 0) ListVersionsFromFolders(list, DataRoot::kAllUsers);
  if (box.Count() > 0)
    box.Select(0);
  else
    ui::SetDrawnCaption(frame, L"请先安装草图大师");
}

void ListVersionsFromFolders(HWND list, DataRoot root) {
  const std::vector<std::wstring> versions = FindFolderVersions(root);
  ui::ListBox box(list);
  // Clearing first keeps repeated switching from piling up entries; when no folder is found the
  // list stays empty.
  box.Clear();
  for (const std::wstring& entry : versions) box.Add(entry);
  if (box.Count() > 0) box.Select(0);
}

void SwitchVersionListing(HWND list, DataRoot& toggle) {
  ListVersionsFromFolders(list, toggle);
  // Flipped after listing: starting at kPerUser, successive calls show per user, all users, per
  // user.
  toggle = toggle == DataRoot::kPerUser ? DataRoot::kAllUsers : DataRoot::kPerUser;
}

bool CheckVersionChosen(HWND list, HWND owner) {
  ui::ListBox box(list);
  // Tested first, since an empty list has no selection either and would get the wrong message.
  if (box.Count() <= 0) {
    ui::ShowMessage(owner, L"未检测到已安装的草图大师，请先安装草图大师！");
    return false;
  }
  if (box.Selected() < 0) {
    ui::ShowMessage(owner, L"请选择要操作的草图版本！");
    return false;
  }
  return true;
}
