// Program entry: the command line, the help, the version and the sweeps without a window, all
// without Qt; only for the window is its module loaded, with Qt beneath it. A process that
// never opens a window never pays for relocating Qt's libraries.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "PartOnSignal.h"
#include "Run.h"
#include "WindowEntry.h"

namespace {

// The window's module, at the place the build gives relative to this executable's own folder,
// so that neither a search path nor the folder a process starts in changes what is loaded.
// The executable as the kernel ran it: symbolic links to it resolved.
std::string WindowModule() {
  char Self[PATH_MAX];
  const ssize_t Length = readlink("/proc/self/exe", Self, sizeof Self);
  if (Length <= 0 || static_cast<std::size_t>(Length) >= sizeof Self) return {};
  const std::string Program(Self, static_cast<std::size_t>(Length));
  return Program.substr(0, Program.rfind('/') + 1) + QUENLITH_WINDOW_MODULE;
}

}  // namespace

int main(int argc, char* argv[]) {
  quenlith::RemovePartOnSignal Cleanup;
  quenlith::CommandLineRequest Left;
  if (const auto ExitCode = quenlith::HandleCommandLine(argc, argv, Left, &Cleanup)) return *ExitCode;
  const std::string Module = WindowModule();
  if (Module.empty()) {
    std::fprintf(stderr, "quenlith: cannot find the program's own file: /proc/self/exe: %s\n", std::strerror(errno));
    return 1;
  }
  // Every symbol bound now: a module that does not fit fails here, in one line, not later.
  void* const Window = dlopen(Module.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* const Entry =
      Window ? dlsym(Window, Left.Picture ? quenlith::WritePictureName : quenlith::StartWindowName) : nullptr;
  if (!Entry) {
    std::fprintf(stderr, "quenlith: %s\n", dlerror());
    return 1;
  }
  // Never closed: Qt's libraries stay until the process ends, as they would linked in.
  if (Left.Picture) return reinterpret_cast<quenlith::WritePictureFunction*>(Entry)(Left, &Cleanup);
  return reinterpret_cast<quenlith::StartWindowFunction*>(Entry)(argc, argv, Left);
}
