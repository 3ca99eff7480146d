#pragma once
// Whether a window manager runs on the display the program opened.

namespace quenlith {

// False only where the display says for certain that none runs: an X server whose root window
// names no live manager (_NET_SUPPORTING_WM_CHECK). A Wayland compositor is its own manager;
// a display that cannot be asked counts as managed.
bool WindowManagerMayRun();

}  // namespace quenlith
