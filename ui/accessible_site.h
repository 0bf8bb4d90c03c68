#pragma once
// The kit's accessibility record of one window (inside ui/ only): what its client object adds to
// the standard one, and that object while the window lives.
#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "ui/accessible.h"

namespace ui {

struct AccessibleSite {
  HWND window = nullptr;
  std::wstring name;  // a fixed name when not empty
  int drawnId = 0;    // else, when not 0, the caption of this drawn control of the window's form
  AccessiblePartsOf parts = nullptr;
  IAccessible* object = nullptr;  // made at the first query, cut off when the window goes
};

// False when the site leaves the name to the standard object.
bool SiteName(const AccessibleSite& site, std::wstring& name);
std::vector<AccessiblePart> SiteParts(const AccessibleSite& site);

// The client object of the site's window over its standard one (one reference, the caller's);
// null when the standard object cannot be made.
IAccessible* NewSiteObject(AccessibleSite& site);
// After this the object answers RPC_E_DISCONNECTED and holds nothing of the window.
void DisconnectSiteObject(IAccessible* object);

}  // namespace ui
