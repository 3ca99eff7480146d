#pragma once
// The one door between the executable and the window's module: the function the module
// exports, which the executable finds by name once it has loaded the module.

#include "Run.h"

namespace quenlith {

// Opens the window and runs it to its end: the application object, the checks before and
// after the display opens, the one main window, the message loop. `argv` is the program's
// own; every argument has been answered or refused before, and Qt is given none of them.
// `request` is what the command line asked of it (the sliders it opens at).
using StartWindowFunction = int(int argc, char* argv[], const CommandLineRequest& request);

inline constexpr char StartWindowName[] = "quenlith_start_window";

// Runs the sweeps of a request with a picture and writes the last one's picture, with no
// display (and the numbers too, where --output names a file); the exit code to end with.
// `watch`, if any, hears of every file written beside its target.
using WritePictureFunction = int(const CommandLineRequest& request, PartWatch* watch);

inline constexpr char WritePictureName[] = "quenlith_write_picture";

}  // namespace quenlith
