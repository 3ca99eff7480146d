#pragma once
// Looking at the built program from outside: starting and ending it, finding its window on the
// X server named by DISPLAY, and reading pixels of that window as they are on the screen.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Colours.h"
#include "XConnection.h"

namespace quenlith::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A colour of the program's, as the screen holds it.
inline constexpr std::uint32_t ScreenRgb(Colour c) {
  return std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | std::uint32_t{c.Blue};
}
inline constexpr std::uint32_t ScreenGrey = ScreenRgb(Colours::BackgroundGrey);
inline constexpr std::uint32_t ScreenRed = ScreenRgb(Colours::Red);

// The window's client size before any maximise.
inline constexpr int NormalW = 588;
inline constexpr int NormalH = 458;

// The program's window found, sized and read from outside.
class XProbe : public XConnection {
 public:
  bool Open() {
    if (!XConnection::Open()) return false;
    ClientList = Atom("_NET_CLIENT_LIST");
    WmPid = Atom("_NET_WM_PID");
    return true;
  }

  // The window titled FQuenlith that the process `pid` shows, managed or not; 0 if none yet.
  xcb_window_t FindWindow(pid_t pid) {
    std::vector<xcb_window_t> candidates = Windows(Root, ClientList);
    const xcb_query_tree_cookie_t cookie = xcb_query_tree(Connection, Root);
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(Connection, cookie, nullptr)) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      candidates.insert(candidates.end(), children, children + xcb_query_tree_children_length(tree));
      std::free(tree);
    }
    for (xcb_window_t window : candidates) {
      const std::vector<std::uint32_t> owner = Cardinals(window, WmPid);
      if (owner.empty() || owner[0] != static_cast<std::uint32_t>(pid)) continue;
      if (Text(window, XCB_ATOM_WM_NAME) != "FQuenlith") continue;
      if (!Viewable(window)) continue;
      return window;
    }
    return 0;
  }

  bool Size(xcb_window_t window, int& width, int& height) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, window), nullptr);
    if (!geometry) return false;
    width = geometry->width;
    height = geometry->height;
    std::free(geometry);
    return true;
  }

  // Whether `window` shows its first sweep over the maximised window: the background grey at
  // a point outside the normal size's corner. Its client size goes into width and height.
  bool ShowsFirstSweep(xcb_window_t window, int& width, int& height) {
    return Size(window, width, height) && width > NormalW && height > NormalH &&
           Pixel(window, width - 50, height / 2 + 60) == static_cast<long>(ScreenGrey);
  }

  // 0xRRGGBB of the window's pixel at (x, y) as the screen shows it; -1 when it cannot be read
  // (the window not mapped, the point outside it, a depth other than 24).
  long Pixel(xcb_window_t window, int x, int y) {
    const std::vector<std::uint32_t> pixels = Row(window, x, y, 1);
    return pixels.empty() ? -1 : static_cast<long>(pixels[0]);
  }

  // 0xRRGGBB of `width` pixels from (x, y) rightwards; empty when they cannot be read.
  std::vector<std::uint32_t> Row(xcb_window_t window, int x, int y, int width) { return Pixels(window, x, y, width); }

 private:
  std::vector<xcb_window_t> Windows(xcb_window_t window, xcb_atom_t property) {
    const std::vector<std::uint32_t> values = Cardinals(window, property);
    return {values.begin(), values.end()};
  }

  xcb_atom_t ClientList = XCB_ATOM_NONE, WmPid = XCB_ATOM_NONE;
};

// Starts `argv` with its output to /dev/null; it dies with us.
inline pid_t Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int out = open("/dev/null", O_WRONLY);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
      close(out);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// "exit N" or "signal N" for a wait status.
inline std::string DescribeExit(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "?";
}

// Whether the child has ended; its status in `status` if so.
inline bool Ended(pid_t pid, int& status) { return waitpid(pid, &status, WNOHANG) == pid; }

// SIGTERM, up to 5 s to end, then SIGKILL; how it ended.
inline std::string Stop(pid_t pid) {
  int ended = 0;
  if (Ended(pid, ended)) {
    return DescribeExit(ended) + " (before SIGTERM)";
  }
  kill(pid, SIGTERM);
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(5);
  while (!Ended(pid, ended)) {
    if (Clock::now() > giveUp) {
      kill(pid, SIGKILL);
      waitpid(pid, &ended, 0);
      return DescribeExit(ended) + " (did not end on SIGTERM)";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return DescribeExit(ended);
}

inline void SleepMs(double ms) { std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms)); }

}  // namespace quenlith::bench
