// Memory of the built program in fast time, measured from outside on the X server named by
// DISPLAY: started, its first sweep reset seen on screen, the button clicked with xdotool, and
// VmRSS and VmHWM read from /proc/PID/status one and 60 fast-time sweeps later.
//
// The sweeps are timed, not seen: a fast-time sweep can be as short as the window's repaint
// period, so the screen cannot show every sweep reset. The sweep time T is the one measured in
// process at the same client size (figure 3, passed in). The screen only confirms that fast
// time began: the one-second marks under the zero line show how far the sweep has got, and
// they move within a few repaints after the click.
//
//   memory_bench [program [T in ms]]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Display.h"
#include "Figures.h"
#include "Model.h"
#include "Simulation.h"
#include "PlainControlPanel.h"
#include "ProcStatus.h"
#include "NullCanvas.h"
#include "XProbe.h"

namespace {

using namespace quenlith::bench;

// The row through the one-second marks (drawn from 5 above to 5 below the zero line) and clear
// of the zero line itself, at this client size.
int MarkRow(int width, int height) {
  using namespace quenlith;
  testing::NullCanvas canvas(width, height);
  const testing::PlainControlPanel panel;
  Simulation Sweep;
  SweepReset(Sweep.Drawing(), canvas, panel);
  return Sweep.Display.ChartBaseY + 3;
}

// How far the sweep on the screen has got, 0 to 1; -1 when the row cannot be read.
double Progress(XProbe& x, xcb_window_t window, int row, int width) {
  const std::vector<std::uint32_t> pixels = x.Row(window, 0, row, width);
  if (pixels.empty()) return -1;
  int right = -1;
  for (int k = 0; k < width; ++k)
    if (pixels[static_cast<std::size_t>(k)] == ScreenRed) right = k;
  return right < 0 ? 0.0 : static_cast<double>(right + 1) / width;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : QUENLITH_PROGRAM;
  const double priorMs = argc > 2 ? std::atof(argv[2]) : NAN;
  constexpr int Sweeps = 60;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  XProbe x;
  if (!x.Open()) {
    std::fprintf(stderr, "memory_bench: no X server at DISPLAY\n");
    return 1;
  }
  const bool managed = x.HasWindowManager();
  std::printf("memory_bench: %s on a %dx%d screen, %s window manager\n", program.c_str(), x.ScreenW, x.ScreenH,
              managed ? "with a" : "without a");
  if (!(priorMs > 0)) {
    std::fprintf(stderr, "memory_bench: no fast-time sweep time given\n");
    return 1;
  }

  const Clock::time_point forked = Clock::now();
  const pid_t pid = Spawn({program});
  const std::string pidText = std::to_string(pid);
  xcb_window_t window = 0;
  int w = 0, h = 0, status = 0;
  bool shown = false;
  while (Clock::now() - forked < std::chrono::seconds(15) && !Ended(pid, status)) {
    if (!window) window = x.FindWindow(pid);
    if (window && x.ShowsFirstSweep(window, w, h)) {
      shown = true;
      break;
    }
    SleepMs(1);
  }
  if (!shown) {
    std::fprintf(stderr, "memory_bench: no first sweep on screen within 15 s (%s)\n", Stop(pid).c_str());
    return 1;
  }
  const int row = MarkRow(w, h);
  std::printf("  client %dx%d, first sweep on screen %.0f ms after the fork; progress read in row %d\n", w, h,
              Ms(Clock::now() - forked), row);

  // The button's middle, from the window's layout.
  const quenlith::ControlLayout& button = quenlith::WindowControls[7];
  const double before = Progress(x, window, row, w);
  const pid_t click = Spawn({"xdotool", "mousemove", "--window", std::to_string(window),
                             std::to_string(button.Left + button.Width / 2),
                             std::to_string(button.Top + button.Height / 2), "click", "1"});
  int clickStatus = 0;
  waitpid(click, &clickStatus, 0);
  if (!WIFEXITED(clickStatus) || WEXITSTATUS(clickStatus) != 0) {
    std::fprintf(stderr, "memory_bench: xdotool failed (%s)\n", DescribeExit(clickStatus).c_str());
    Stop(pid);
    return 1;
  }

  const Clock::time_point clicked = Clock::now();
  bool fast = false;
  while (!fast && Clock::now() - clicked < std::chrono::milliseconds(500)) {
    const double p = Progress(x, window, row, w);
    fast = p >= 0 && p != before;
    SleepMs(1);
  }
  if (!fast) {
    std::fprintf(stderr, "memory_bench: the sweep did not move within 500 ms of the click (%s)\n", Stop(pid).c_str());
    return 1;
  }
  const Clock::time_point moved = Clock::now();
  const auto sweepsIn = [&](int sweeps) { return moved + std::chrono::duration<double, std::milli>(sweeps * priorMs); };
  std::this_thread::sleep_until(sweepsIn(1));
  const long rssFirst = StatusKb(pidText, "VmRSS");
  std::this_thread::sleep_until(sweepsIn(Sweeps));
  const long rssLast = StatusKb(pidText, "VmRSS");
  const long peak = StatusKb(pidText, "VmHWM");
  const bool running = !Ended(pid, status);
  const std::string ended = Stop(pid);
  std::printf("  fast time seen %.0f ms after the click; memory read %.0f and %.0f ms later; program: %s\n",
              Ms(moved - clicked), priorMs, Sweeps * priorMs, ended.c_str());

  FigureTable figures;
  if (running && rssFirst > 0 && rssLast > 0 && peak > 0) {
    const char* where = managed ? "" : ", bare Xvfb";
    figures.Add(Format("6 memory, program [%dx%d%s]: peak VmHWM", w, h, where), Format("%.1f MB", peak / 1024.0),
                "<= 48 MB");
    figures.Add(Format("6 memory, program [%dx%d%s]: VmRSS sweep 1 -> 60", w, h, where),
                Format("%+.2f MB (%.1f -> %.1f)", (rssLast - rssFirst) / 1024.0, rssFirst / 1024.0, rssLast / 1024.0),
                "<= 1 MB");
    figures.Add("  program: ended on SIGTERM", ended, "exit 0");
    figures.Note(Format("sweeps timed at %.2f ms each, the in-process figure", priorMs));
  }
  figures.Print("memory_bench");
  return figures.Empty() ? 1 : 0;
}
