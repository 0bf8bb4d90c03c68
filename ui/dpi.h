#pragma once
// Sizes are given in 1/96 inch and scaled by the screen's DPI, per axis.
namespace ui {

int ScaleX(int units);
int ScaleY(int units);
// The screen's vertical DPI, for point sizes.
int DpiY();

}  // namespace ui
