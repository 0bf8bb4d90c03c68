#pragma once
// A list box of the program, read and clicked from outside.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace driver {

int ListCount(HWND list);
std::wstring ListItemText(HWND list, int index);
std::vector<std::wstring> ListItems(HWND list);
int ListSelection(HWND list);  // -1 when nothing is selected
LRESULT ListItemData(HWND list, int index);
std::optional<RECT> ListItemRect(HWND list, int index);  // client coordinates
// Scrolls the item into view when it is not, then clicks its middle: the list box selects it and
// tells its parent (LBN_SELCHANGE) as for a person's click.
bool ClickListItem(HWND list, int index);

}  // namespace driver
