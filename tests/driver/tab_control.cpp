/*
 * Reads a tab control in another process and clicks its tabs. Plain numbers come straight from
 * messages, while texts and rectangles pass through a RemoteMemory block in the control's process.
 * A click lands on the centre of the tab's rectangle, and the page it brings up can then be
 * awaited by window class.
 */
#include "driver/tab_control.h"

#include <commctrl.h>

#include "driver/mouse.h"
#include "driver/remote_memory.h"
#include "driver/windows_query.h"

namespace driver {

int TabCount(HWND tab) { return static_cast<int>(Send(tab, TCM_GETITEMCOUNT)); }

std::wstring TabText(HWND tab, int index) {
  constexpr int kChars = 512;
  // One block holds the TCITEMW and, right behind it, the text buffer. pszText must therefore be
  // the block's address in the control's process, not one of the driver's.
  RemoteMemory remote(tab, sizeof(TCITEMW) + kChars * sizeof(wchar_t));
  if (!remote) return {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = reinterpret_cast<wchar_t*>(remote.At(sizeof(TCITEMW)));
  item.cchTextMax = kChars;
  if (!remote.WriteValue(item) || !Send(tab, TCM_GETITEMW, index, remote.At())) return {};
  // One element more than is read, so the text ends even if all 512 characters were filled.
  std::vector<wchar_t> text(kChars + 1, L'\0');
  if (!remote.Read(text.data(), kChars * sizeof(wchar_t), sizeof(TCITEMW))) return {};
  return std::wstring(text.data());
}

std::vector<std::wstring> TabTexts(HWND tab) {
  std::vector<std::wstring> texts;
  for (int i = 0, n = TabCount(tab); i < n; ++i) texts.push_back(TabText(tab, i));
  return texts;
}

int TabSelection(HWND tab) {
  DWORD_PTR result = 0;
  // Send would turn a failure into 0, which means that the first tab is selected.
  if (!SendMessageTimeoutW(tab, TCM_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result)) return -1;
  return static_cast<int>(static_cast<LRESULT>(result));
}

std::optional<RECT> TabItemRect(HWND tab, int index) {
  RemoteMemory remote(tab, sizeof(RECT));
  if (!remote || !Send(tab, TCM_GETITEMRECT, index, remote.At())) return std::nullopt;
  return remote.ReadValue<RECT>();
}

bool ClickTab(HWND tab, int index) {
  std::optional<RECT> item = TabItemRect(tab, index);
  return item && ClickAt(tab, CenterOf(*item));
}

HWND WaitForPage(HWND tab, const std::wstring& pageClass, DWORD timeoutMs) {
  HWND page = nullptr;
  WaitUntil(
      [&] {
        std::vector<HWND> pages = ChildrenByClass(tab, pageClass);
        // Two or more pages of the class count as none, so the wait goes on until exactly one is
        // there.
        page = pages.size() == 1 ? pages[0] : nullptr;
        return page != nullptr;
      },
      timeoutMs);
  DWORD_PTR ignored = 0;
  // This wait has a timeoutMs of its own: with 5000, the whole call can take about 10 seconds.
  if (page && !SendMessageTimeoutW(page, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &ignored)) return nullptr;
  return page;
}

}  // namespace driver
