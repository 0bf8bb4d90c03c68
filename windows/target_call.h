#pragma once
// Calls on another program's window that need that program to take part (moves, Z-order,
// enabling, the close request) block for as long as it does not answer. RunWhileTargetAnswers
// keeps such a call from freezing the page when SketchUp hangs.
#include <windows.h>

#include <functional>

// Runs call on a helper thread and waits while the target window's program keeps answering; sent
// messages reach this thread meanwhile, nothing else does. True when the call finished. False,
// without calling, when the target is hung already; false also when it hangs or goes away during
// the call, which then finishes on its helper thread whenever the target answers, or never.
bool RunWhileTargetAnswers(HWND target, std::function<void()> call);
