#pragma once
// Talking to the program's windows as a window manager does, for the shell's program tests. (Kept
// apart: Xlib's names clash with the design system's.)
#include <sys/types.h>

namespace shelltest {

// Whether the process shows a top-level window on the display; when `close`, asks that window to
// close as a window manager's close button does (WM_DELETE_WINDOW).
bool showsWindow(pid_t pid, bool close = false);

}  // namespace shelltest
