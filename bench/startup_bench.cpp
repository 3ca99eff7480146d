// Start-up of the built program, measured from outside on the X server named by DISPLAY (under
// a window manager, which maximises the window): from the fork to the first sweep reset on the
// screen over the maximised window. That is seen at the client pixel (W - 50, H/2 + 60), far
// outside the window's normal 588 x 458 corner, turning the background grey; it is read with
// xcb_get_image about every millisecond. One start to warm the caches, then the measured ones.
//
//   startup_bench [program [starts]]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Figures.h"
#include "XProbe.h"

namespace {

using namespace quenlith::bench;

struct Start {
  double WindowMs = -1;  // the window found, mapped and titled
  double GreyMs = -1;    // the first sweep reset seen on screen
  int W = 0, H = 0;
  std::string Exit;
};

Start StartOnce(XProbe& x, const std::string& program) {
  Start start;
  const Clock::time_point forked = Clock::now();
  const pid_t pid = Spawn({program});
  if (pid < 0) {
    start.Exit = "fork failed";
    return start;
  }
  xcb_window_t window = 0;
  const Clock::time_point giveUp = forked + std::chrono::seconds(15);
  int status = 0;
  while (Clock::now() < giveUp) {
    if (!window) {
      window = x.FindWindow(pid);
      if (window) start.WindowMs = Ms(Clock::now() - forked);
    }
    // Over the maximised window only: at the normal size the point would lie inside the corner.
    if (window && x.ShowsFirstSweep(window, start.W, start.H)) {
      start.GreyMs = Ms(Clock::now() - forked);
      break;
    }
    if (Ended(pid, status)) {
      start.Exit = DescribeExit(status) + " before its first sweep";
      return start;
    }
    SleepMs(1);
  }
  start.Exit = Stop(pid);
  return start;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : QUENLITH_PROGRAM;
  const int starts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  XProbe x;
  if (!x.Open()) {
    std::fprintf(stderr, "startup_bench: no X server at DISPLAY=%s\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 1;
  }
  const bool managed = x.HasWindowManager();
  std::printf("startup_bench: %s on a %dx%d screen, %s window manager\n", program.c_str(), x.ScreenW, x.ScreenH,
              managed ? "with a" : "WITHOUT a");
  std::printf("  %-8s %12s %16s %12s  %s\n", "start", "window (ms)", "first grey (ms)", "client", "end on SIGTERM");

  std::vector<double> grey;
  int failed = 0, unclean = 0;
  for (int k = 0; k <= starts; ++k) {
    const Start s = StartOnce(x, program);
    const bool warmUp = k == 0;
    std::printf("  %-8s %12.1f %16.1f %7dx%-4d  %s\n", warmUp ? "warm-up" : std::to_string(k).c_str(), s.WindowMs,
                s.GreyMs, s.W, s.H, s.Exit.c_str());
    if (!warmUp) {
      if (s.GreyMs < 0) ++failed;
      else grey.push_back(s.GreyMs);
      if (s.Exit != "exit 0") ++unclean;
    }
    SleepMs(300);  // the window manager forgets the last window
  }

  FigureTable figures;
  if (!grey.empty()) {
    figures.Add("5 start-up: fork to first sweep on screen",
                Format("median %.1f ms (min %.1f, max %.1f, %zu starts)", Quantile(grey, 0.5), Quantile(grey, 0),
                       Quantile(grey, 1), grey.size()),
                "<= 200 ms");
    figures.Add("  start-up: ended with exit 0 on SIGTERM", Format("%d of %d", starts - unclean, starts), "all");
  }
  if (failed) figures.Note(Format("%d starts showed no sweep within 15 s", failed));
  if (!managed) figures.Note("no window manager: the window is maximised by the program itself");
  figures.Print("startup_bench");
  return grey.empty() ? 1 : 0;
}
