#pragma once
// Tab pages: the one way every page is built, and what the pages share in their design.
#include <windows.h>

#include "ui/form.h"

namespace ui {

// "Microsoft YaHei,9,0": the pages' text; the icon buttons' captions are bold.
inline constexpr wchar_t kPageFont[] = L"Microsoft YaHei,9,0";
inline constexpr wchar_t kPageBoldFont[] = L"Microsoft YaHei,9,1";
// The design size of a page, in 1/96 inch.
constexpr int kPageWidth = 416;
constexpr int kPageHeight = 239;

// Makes the page's record for its new form and adds the controls; false when one could not be made.
using PageBuild = bool (*)(Form& form);

// Creates the form as a page (design.parent its parent), gives it the icon resource (if any) as its icons,
// runs build, posts the deferred load step and, when its design says so, shows the page with a
// plain show. The page window, or null when the window or its controls could not be made; nothing
// is left behind then.
HWND CreatePage(const FormSpec& design, const wchar_t* iconResource, PageBuild build, bool show);

}  // namespace ui
