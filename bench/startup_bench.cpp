// Start-up of the built program as a user sees it, measured from outside on the X server named
// by DISPLAY under a window manager: from the fork to the first picture over the maximised
// window, that is the first moment the screen shows the first sweep at the client's place
// while the manager has the window maximised (_NET_WM_STATE holds MAXIMIZED_VERT and _HORZ and
// the client is larger than its normal size; with --tiling, its frame fills the screen). A
// start counts only if the window is still maximised --after MS (1000) later; a window that
// fills the screen without being maximised never counts. StartupWatch.h says how it is seen.
//
//   startup_bench [--wm NAME] [--tiling] [--warm-up N] [--timeline] [--after MS] [--give-up MS]
//                 [--then COMMAND] [program [starts]]
//
// --timeline prints every start's events (map, reparent, sizes, _NET_WM_STATE, first paint,
// first sweep) and a RESULT line for scripts/wm-matrix.sh; --then runs COMMAND after each
// watch, with QUENLITH_WINDOW and QUENLITH_PID set, before the program is stopped.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Figures.h"
#include "StartupWatch.h"

namespace {

using namespace quenlith::bench;

std::string Place(const Rect& r) { return Format("%dx%d%+d%+d", r.W, r.H, r.X, r.Y); }

// "-" for a moment never seen.
std::string Moment(double ms) { return ms < 0 ? "-" : Format("%.1f", ms); }

}  // namespace

int main(int argc, char** argv) {
  std::string program = QUENLITH_PROGRAM;
  std::string manager = "window manager";
  int starts = 10, warmUps = 1;
  bool timeline = false;
  WatchOptions options;
  std::vector<std::string> positional;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    const bool more = k + 1 < argc;
    if (a == "--wm" && more)
      manager = argv[++k];
    else if (a == "--tiling")
      options.Tiling = true;
    else if (a == "--warm-up" && more)
      warmUps = std::max(0, std::atoi(argv[++k]));
    else if (a == "--timeline")
      timeline = true;
    else if (a == "--after" && more)
      options.AfterMs = std::atof(argv[++k]);
    else if (a == "--give-up" && more)
      options.GiveUpMs = std::atof(argv[++k]);
    else if (a == "--then" && more)
      options.Then = argv[++k];
    else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "startup_bench: unknown option %s\n", a.c_str());
      return 2;
    } else
      positional.push_back(a);
  }
  if (positional.size() > 0) program = positional[0];
  if (positional.size() > 1) starts = std::max(1, std::atoi(positional[1].c_str()));

  setenv("QT_QPA_PLATFORM", "xcb", 1);
  StartupWatch x;
  if (!x.Open()) {
    std::fprintf(stderr, "startup_bench: no X server at DISPLAY=%s\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 1;
  }
  const bool managed = x.HasWindowManager();
  std::string took;
  const bool taking = managed && x.WaitForManager(10000, took);
  std::printf("startup_bench: %s on a %dx%d screen under %s%s\n", program.c_str(), x.ScreenW, x.ScreenH,
              manager.c_str(),
              !managed ? " (NO manager holds the screen)"
              : taking ? (", which took a window of ours after " + took).c_str()
                       : " (which took no window in 10 s)");
  std::printf("  %-8s %9s %11s %13s %15s  %-16s %-16s %s\n", "start", "mapped", "first paint", "maximised",
              "first sweep", "client", "frame", "end on SIGTERM");
  std::printf("  %-8s %9s %11s %13s %15s\n", "", "(ms)", "(ms)", "(ms)", "maximised (ms)");

  std::vector<double> seen;
  int noWindow = 0, unclean = 0, neverMaximised = 0, lost = 0;
  for (int k = 1 - warmUps; k <= starts; ++k) {
    const bool warmUp = k <= 0;
    const StartSeen s = x.Watch(program, options);
    const std::string name = warmUp ? "warm-up" : std::to_string(k);
    std::printf("  %-8s %9s %11s %13s %15s  %-16s %-16s %s\n", name.c_str(), Moment(s.MappedMs).c_str(),
                Moment(s.FirstPaintMs).c_str(), Moment(s.MaximisedMs).c_str(), Moment(s.PictureMs).c_str(),
                Place(s.ClientOnRoot).c_str(), Place(s.FrameOnRoot).c_str(), s.Exit.c_str());
    if (timeline) {
      for (const StartSeen::Event& e : s.Timeline) std::printf("      %8.1f ms  %s\n", e.Ms, e.What.c_str());
      std::printf(
          "RESULT start=%s mapped=%s paint=%s maximised=%s picture=%s client=%s frame=%s max_at_end=%d exit=%s\n",
          name.c_str(), Moment(s.MappedMs).c_str(), Moment(s.FirstPaintMs).c_str(), Moment(s.MaximisedMs).c_str(),
          Moment(s.PictureMs).c_str(), Place(s.ClientOnRoot).c_str(), Place(s.FrameOnRoot).c_str(), s.Maximised ? 1 : 0,
          s.Exit.c_str());
    }
    std::fflush(stdout);
    if (warmUp) continue;
    if (!s.Client) ++noWindow;
    if (s.MaximisedMs < 0) ++neverMaximised;
    // A start counts only when the window is still maximised at the end of the watch.
    if (s.PictureMs >= 0 && s.Maximised)
      seen.push_back(s.PictureMs);
    else if (s.PictureMs >= 0)
      ++lost;
    if (s.Exit != "exit 0") ++unclean;
  }

  FigureTable figures;
  const std::string figure = "5 start-up (" + manager + "): fork to first sweep over the maximised window";
  if (!seen.empty())
    figures.Add(figure,
                Format("median %.1f ms (min %.1f, max %.1f; seen in %zu of %d starts)", Quantile(seen, 0.5),
                       Quantile(seen, 0), Quantile(seen, 1), seen.size(), starts),
                "<= 200 ms");
  else
    figures.Add(figure, Format("never, in %d starts (%d never maximised)", starts, neverMaximised), "<= 200 ms");
  figures.Add("  start-up (" + manager + "): ended with exit 0 on SIGTERM",
              Format("%d of %d", starts - unclean, starts), "all");
  if (lost)
    figures.Note(
        Format("%d of %d starts: the picture over the maximised window was seen, but the window was no longer "
               "maximised %.0f ms later",
               lost, starts, options.AfterMs));
  if (neverMaximised)
    figures.Note(Format("%d of %d starts: the manager never had the window maximised", neverMaximised, starts));
  if (!managed) figures.Note("no window manager holds the screen: nothing maximises the window");
  figures.Print("startup_bench");
  // A start without a window could not be measured; one never maximised is a figure.
  return noWindow ? 1 : 0;
}
