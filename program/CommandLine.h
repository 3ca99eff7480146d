#pragma once
// The command line: --help and --version answer without a display or a window; anything else
// is refused before the window system is touched.
#include <optional>

namespace quenlith {

// The application's name and version, as the window system and --version show them.
void SetApplicationIdentity();
// The icon every window of the program shows. Needs the application object.
void SetApplicationIcon();

// Reads the arguments. Empty: start the program. Otherwise the exit code to end with, after
// the help, the version or the reason for refusing has been printed.
std::optional<int> HandleCommandLine(int argc, char* argv[]);

}  // namespace quenlith
