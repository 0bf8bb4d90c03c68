#include "base/login_user.h"

#include <windows.h>

namespace base {

std::wstring GetLoginUserName() {
  wchar_t name[255] = {};
  DWORD size = 255;  // counts the terminating null; a longer name fails rather than being cut
  if (!GetUserNameW(name, &size)) return {};
  return name;
}

}  // namespace base
