#pragma once
// How Wine shows windows in the test prefix.
namespace driver {

// Under Xvfb there is no window manager. Wine is told so for programs started from now on: it
// then draws title bars itself, as Windows does, so screenshots show whole windows, and a hidden
// top-level window is hidden at once instead of after Wine's 2 s wait for a window manager.
// Window and client sizes are the same either way.
bool UseWineWithoutWindowManager();

}  // namespace driver
