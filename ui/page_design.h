#pragma once
// What the three tab pages share in their design.
namespace ui {

// "Microsoft YaHei,9,0": the pages' text; the icon buttons' captions are bold.
inline constexpr wchar_t kPageFont[] = L"Microsoft YaHei,9,0";
inline constexpr wchar_t kPageBoldFont[] = L"Microsoft YaHei,9,1";
// The design size of a page, in 1/96 inch.
constexpr int kPageWidth = 416;
constexpr int kPageHeight = 239;

}  // namespace ui
