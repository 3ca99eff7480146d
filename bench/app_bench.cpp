// The program's own costs, in process: the tick without the window and the floor under its
// drawing (TickBench.cpp); the window in fast time, in real time and over a long fast-time run
// (WindowBench.cpp); a sweep's picture as PNG, SVG and PDF (PictureBench.cpp). Offscreen unless QT_QPA_PLATFORM says
// otherwise (xcb, wayland). Ends with the figures, ratios of runs made in this one process included.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "Figures.h"
#include "KeepingReporter.h"
#include "Platform.h"
#include "TickMix.h"

namespace {

using quenlith::bench::Format;
using quenlith::bench::KeepingReporter;

// Notes what the floor figures were made of: the recorded sweep's tick counts, then the mean draw
// calls of its three kinds of tick. A changed recording moves the floor and shows here.
void AddMix(quenlith::bench::FigureTable& figures) {
  const quenlith::bench::SweepMix& mix = quenlith::bench::DefaultSweepMix();
  figures.Note(Format("recorded default sweep: %d ticks, %zu plotted, %zu off, sweep reset %s", mix.Ticks,
                      mix.Plotted.size(), mix.Off.size(), mix.ResetFound ? "found" : "NOT found"));
  const auto row = [&](const char* what, const quenlith::bench::CallCounts& c) {
    figures.Note(Format(
        "  %-13s mean calls: Fill %.3f (+%.3f empty), LineTo %.3f (2 px %.3f, 1 px %.3f), "
        "TextAt %.3f, MoveTo %.3f, pen/brush/font %.3f",
        what, c.Fill, c.EmptyFill, c.LineTo, c.LinesByWidth[2], c.LinesByWidth[1], c.TextAt, c.MoveTo, c.StateChanges));
  };
  row("plotted tick", mix.PlottedCalls);
  row("off tick", mix.OffCalls);
  row("sweep reset", mix.ResetCalls);
  figures.Note("replayed as fillRect / drawLine (flat cap, recorded pen) / fillRect+drawText on one open QPainter");
}

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before the QApplication is made, since its constructor picks the platform
  // plugin. A value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As the program opens its display.
  quenlith::SendPicturesThroughTheConnection();
  // QApplication takes Qt's own options, such as -platform, out of argc and argv. If they were
  // still there, the check for unrecognized arguments below would refuse them.
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  KeepingReporter reporter;
  // The runs end up in the reporter, and the sections below look them up by benchmark name. One
  // that was not run, because of --benchmark_filter for instance, is not found and its figures are
  // left out.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // QUENLITH_BENCH_PLATFORM_TAG names the platform in the figures where one platform runs under
  // more than one display (xcb on a bare Xvfb and under a window manager).
  const std::string platform = qEnvironmentVariableIsEmpty("QUENLITH_BENCH_PLATFORM_TAG")
                                   ? QGuiApplication::platformName().toStdString()
                                   : qEnvironmentVariable("QUENLITH_BENCH_PLATFORM_TAG").toStdString();
  // The text is itself the format string: it needs one %s for the platform, and a literal percent
  // sign in it would have to be doubled.
  const auto tag = [&](const char* text) { return Format(text, platform.c_str()); };
  quenlith::bench::FigureTable figures;

  // 2: the tick without the window, and its floor.
  double tightPerTick = NAN;
  // If this benchmark did not run, tightPerTick stays NAN, and the two ratios further down that
  // need it are skipped by their isnan tests.
  if (const auto* tight = reporter.Find("BM_TightLoop")) {
    const double ticks = KeepingReporter::Counter(*tight, "ticks_per_sweep");
    // One iteration is a whole sweep, so dividing by its ticks gives the time of one: 2 ms over
    // 4000 ticks is 0.5 us. The spread below holds sweep times too and is divided the same way.
    tightPerTick = KeepingReporter::SecondsPerIteration(*tight) / ticks;
    const std::vector<double> spread = reporter.Spread("BM_TightLoop");
    // The last argument is the target as text; nothing here compares the figure with it, and a
    // dash stands where there is none.
    figures.Add(tag("2 tight loop [%s]: us per tick"),
                Format("%.3f us (cpu %.3f; median of %zu runs, %.3f-%.3f)", 1e6 * tightPerTick,
                       1e6 * KeepingReporter::CpuSecondsPerIteration(*tight) / ticks, spread.size(),
                       1e6 * spread.front() / ticks, 1e6 * spread.back() / ticks),
                "<= 1.0 us");
    figures.Add("  tight loop: ms per sweep",
                Format("%.2f ms (%.0f ticks)", 1e3 * KeepingReporter::SecondsPerIteration(*tight), ticks), "-");
  }
  const auto* plotted = reporter.Find("BM_FloorPlottedTick");
  const auto* off = reporter.Find("BM_FloorOffTick");
  const auto* reset = reporter.Find("BM_FloorSweepReset");
  // The floor is a weighted mean of these three, so one missing leaves no floor to compare with.
  if (plotted && off && reset) {
    const quenlith::bench::SweepMix& mix = quenlith::bench::DefaultSweepMix();
    const double p = KeepingReporter::SecondsPerIteration(*plotted);
    const double o = KeepingReporter::SecondsPerIteration(*off);
    const double r = KeepingReporter::SecondsPerIteration(*reset);
    // Weights each kind of tick by how often the recorded sweep has it, with the reset once. With
    // 2 us for each of 300 plotted ticks, 0.1 us for each of 100 off ticks and 50 us for the
    // reset, 660 us over 400 ticks make 1.65 us a tick.
    const double floorPerTick =
        (p * static_cast<double>(mix.Plotted.size()) + o * static_cast<double>(mix.Off.size()) + r) / mix.Ticks;
    figures.Add("  floor: one plotted tick's raster ops",
                Format("%.3f us (cpu %.3f)", 1e6 * p, 1e6 * KeepingReporter::CpuSecondsPerIteration(*plotted)), "-");
    for (const char* kind : {"fillRect", "drawLine", "drawText"}) {
      if (const auto* only = reporter.Find(std::string("BM_FloorPlottedOnly/") + kind))
        figures.Add(Format("    of which %s", kind),
                    Format("%.3f us", 1e6 * KeepingReporter::SecondsPerIteration(*only)), "-");
    }
    figures.Add("  floor: one off tick's raster ops", Format("%.4f us", 1e6 * o), "-");
    figures.Add("  floor: the sweep reset's raster ops", Format("%.1f us", 1e6 * r), "-");
    figures.Add("  floor: per tick, sweep mix", Format("%.3f us", 1e6 * floorPerTick), "-");
    // Both are seconds per tick, so 0.9 us against a floor of 1.2 us prints 0.75. A ratio below 1
    // is possible, because the two do not draw texts the same way.
    if (!std::isnan(tightPerTick)) {
      figures.Add(tag("2 tight loop / floor [%s]"), Format("%.2f", tightPerTick / floorPerTick), "-");
      if (tightPerTick < floorPerTick)
        figures.Note(
            "the tight loop is under the floor: the canvas writes number texts from glyphs it keeps, "
            "where the floor calls QPainter::drawText");
    }
    AddMix(figures);
  }

  // 3: fast time in the window.
  if (const auto* fast = reporter.Find("BM_FastTimeWindow")) {
    const auto c = [&](const char* name) { return KeepingReporter::Counter(*fast, name); };
    const double perSweep = KeepingReporter::SecondsPerIteration(*fast);
    // This counter is in ms and becomes seconds here, the unit of perSweep and tightPerTick.
    const double medianSweep = 1e-3 * c("sweep_median_ms");
    const double ticks = c("ticks_per_sweep");
    figures.Add(
        tag("3 fast time [%s]: ms per sweep"),
        Format("%.2f ms (median %.2f, %.2f-%.2f; %.0f x %.0f ticks, %.0fx%.0f)", 1e3 * perSweep, 1e3 * medianSweep,
               c("sweep_min_ms"), c("sweep_max_ms"), c("sweeps"), ticks, c("client_w"), c("client_h")),
        "-");
    // Sets the time the ticks alone would take for a sweep against the window's median sweep. With
    // 0.5 us a tick and 4000 ticks, 2 ms against a window sweep of 2.5 ms gives 0.8: about a fifth
    // of the window's time goes on something other than ticks.
    if (!std::isnan(tightPerTick))
      figures.Add(tag("3 fast time [%s]: tight loop / window, medians"),
                  Format("%.3f", tightPerTick * ticks / medianSweep), ">= 0.7");
    figures.Add(tag("3 fast time [%s]: repaints per s"), Format("%.1f", c("paints_per_s")), ">= 30");
    figures.Add("  repaint: paint event to next tick, median / max",
                Format("%.3f / %.3f ms", c("paint_hold_median_ms"), c("paint_hold_max_ms")), "-");
    figures.Add(tag("3 fast time [%s]: key delay median"), Format("%.3f ms", c("key_median_ms")), "<= 2 ms");
    figures.Add(
        tag("3 fast time [%s]: key delay max"),
        Format("%.3f ms (p99 %.3f, %.0f keys, %.0f lost)", c("key_max_ms"), c("key_p99_ms"), c("keys"), c("keys_lost")),
        "<= 5 ms");
    figures.Add(
        "  keys over 2 ms: all / a repaint meanwhile / post held up",
        Format("%.0f / %.0f / %.0f", c("keys_over_2ms"), c("keys_over_2ms_paint"), c("keys_over_2ms_slow_post")), "-");
    figures.Add("  slowest key's wait: no tick / one tick run / main thread on CPU / waiting for CPU",
                Format("%.3f / %.3f / %.3f / %.3f ms", c("worst_key_idle_ms"), c("worst_key_run_ms"),
                       c("worst_key_cpu_ms"), c("worst_key_queued_ms")),
                "-");
  }

  // 4: real time, beside its floor (floor_pacer) in the same process, taking turns.
  if (const auto* real = reporter.Find("BM_RealTime")) {
    const auto c = [&](const std::string& name) { return KeepingReporter::Counter(*real, name); };
    // Relies on the naming: a counter compared this way has a twin of the same name behind floor_,
    // so ratio("cpu_pct") divides cpu_pct by floor_cpu_pct. Above 1 means more than the bare pacer
    // needs.
    const auto ratio = [&](const char* name) { return c(name) / c(std::string("floor_") + name); };
    figures.Note(Format("real time: medians of %.0f rounds of %.0f s, the window's and floor_pacer's by turns",
                        c("rounds"), c("span_s")));
    // The targets in this section share one pace: 340 ticks per s is a period of 1,000,000 / 340 =
    // 2941.2 us. The shortest gap may not go under it, while the median gap may miss it by 10 us
    // either way.
    figures.Add(tag("4 real time [%s]: ticks per s"),
                Format("%.2f (floor %.2f; %.4fx)", c("ticks_per_s"), c("floor_ticks_per_s"), ratio("ticks_per_s")),
                "340 +- 1");
    figures.Add(tag("4 real time [%s]: shortest gap"), Format("%.1f us", c("gap_min_us")), ">= 2941.2 us");
    figures.Add(tag("4 real time [%s]: median gap"), Format("%.1f us", c("gap_median_us")), "2941.2 +- 10 us");
    figures.Add(tag("4 real time [%s]: gaps p1 / p99 / max"),
                Format("%.1f / %.1f / %.1f us", c("gap_p1_us"), c("gap_p99_us"), c("gap_max_us")), "-");
    // A gap counts as late above 2941.2 + 1000 = 3941.2 us. The floor's own late gaps stand beside
    // the window's to show what the machine alone causes.
    figures.Add(tag("4 real time [%s]: gaps > period + 1 ms, per round"),
                Format("%.0f (floor %.0f; %.0f of all %.0f gaps shorter than the period)", c("late_1ms"),
                       c("floor_late_1ms"), c("short_gaps"), c("gaps")),
                "-");
    figures.Add(
        tag("4 real time [%s]: CPU, share of a core"),
        Format("%.2f %% (%.2f-%.2f; floor %.2f %%, %.2f-%.2f; %.2fx)", c("cpu_pct"), c("cpu_pct_min"), c("cpu_pct_max"),
               c("floor_cpu_pct"), c("floor_cpu_pct_min"), c("floor_cpu_pct_max"), ratio("cpu_pct")),
        "<= 2 %");
    // Allows a tenth more wake-ups than the floor, plus one for each repaint. A floor of 400 and
    // 30 repaints per s give a bound of 440 + 30 = 470.
    const double bound = 1.1 * c("floor_wakeups_per_s") + c("paints_per_s");
    figures.Add(
        tag("4 real time [%s]: wake-ups per s, every thread"),
        Format("%.0f (GUI thread %.0f, involuntary %.0f; floor %.0f; %.2fx)", c("wakeups_per_s"),
               c("gui_thread_wakeups_per_s"), c("involuntary_per_s"), c("floor_wakeups_per_s"), ratio("wakeups_per_s")),
        Format("<= %.0f (1.1 x floor + repaints)", bound));
    figures.Add(tag("4 real time [%s]: repaints per s"),
                Format("%.1f (%.1f into another buffer than the last)", c("paints_per_s"), c("other_buffer_per_s")),
                "-");
    if (!std::isnan(c("server_cpu_pct")))
      figures.Add(tag("4 real time [%s]: display server's CPU, share of a core"),
                  Format("%.2f %%", c("server_cpu_pct")), "-");
  }

  // 8: keeping a result in real time, of the sweep in progress and of the last whole sweep.
  for (const auto& [name, what] : {std::pair{"BM_RealTimeKeeping", "the sweep in progress"},
                                   std::pair{"BM_RealTimeKeepingLastSweep", "the last whole sweep"}}) {
    const auto* keeping = reporter.Find(name);
    if (!keeping) continue;
    const auto c = [&](const char* counter) { return KeepingReporter::Counter(*keeping, counter); };
    // This note has to come first: the figure names below are the same for both benchmarks, and
    // just the note tells which sweep they belong to.
    figures.Note(Format("keeping %s: copy, save and export pressed by turns", what));
    // Two periods, 5882.4 us, are what a single missed tick leaves between its neighbours, so the
    // limit lets a press cost one tick and no more.
    figures.Add(tag("8 keeping in real time [%s]: longest gap between tick starts"),
                Format("%.1f us over %.0f presses (%.0f failed)", c("gap_max_us"), c("presses"), c("failed")),
                "<= 2 x 2941.2 us");
    figures.Add(tag("8 keeping in real time [%s]: ticks short of the pace"),
                Format("%.1f (%.2f ticks per s; %.0f gaps > period + 1 ms)", c("ticks_short"), c("ticks_per_s"),
                       c("gaps_over_period_plus_1ms")),
                "<= 1 a press");
    // The limit is one period, 2.94 ms: work taking longer than that cannot fit between two ticks
    // without delaying the second.
    figures.Add(tag("8 keeping in real time [%s]: what is taken between two ticks: median / max"),
                Format("%.2f / %.2f ms", c("take_median_ms"), c("take_max_ms")), "<= 2.94 ms");
    figures.Add("  the press up to its dialog, main thread: median / max",
                Format("%.2f / %.2f ms", c("press_median_ms"), c("press_max_ms")), "-");
    figures.Add("  the dialog's showing: median / max",
                Format("%.1f / %.1f ms", c("dialog_median_ms"), c("dialog_max_ms")), "-");
  }

  // 9: real time while the GUI is busy, beside the floor over the same instants.
  if (const auto* busy = reporter.Find("BM_RealTimeBusyGui")) {
    const auto c = [&](const std::string& name) { return KeepingReporter::Counter(*busy, name); };
    figures.Note(
        Format("busy GUI: spans of %.0f s; the program's ticks / floor_pacer's over the same span, run "
               "alongside",
               c("span_s")));
    // Each phase is the prefix of its counters: save_dialog reads save_dialog_late_1ms and, for
    // the pacer, save_dialog_floor_late_1ms. A name added here needs the whole set of six from the
    // benchmark.
    for (const char* phase : {"idle", "save_dialog", "export_dialog", "context_menu", "window_move"}) {
      const std::string p = phase;
      // The third number is a whole gap for the program but a lateness for the floor, so with both
      // on time the first is near 2.94 ms and the second near 0. The phase becomes part of tag's
      // format string and so must hold no percent sign.
      figures.Add(tag(("9 busy GUI [%s]: " + p + ": gaps > period + 1 ms / ticks short / longest gap").c_str()),
                  Format("%.0f / %.1f / %.2f ms (floor %.0f / %.1f / late by %.2f ms)", c(p + "_late_1ms"),
                         c(p + "_ticks_short"), 1e-3 * c(p + "_gap_max_us"), c(p + "_floor_late_1ms"),
                         c(p + "_floor_ticks_short"), 1e-3 * c(p + "_floor_late_max_us")),
                  "-");
    }
  }

  // 10: a sweep drawn again from its record at a new size, beside the live ticks drawing the
  // same sweep on a canvas of that size; and real time while resizes have it drawn again.
  for (const char* size : {"w:1280/h:1000/ratio:1", "w:3840/h:2160/ratio:1", "w:1920/h:1080/ratio:2"}) {
    // The size string is the argument part of the benchmark's name, so it finds both runs, as in
    // BM_ReplaySweep/w:1280/h:1000/ratio:1, and must match the registered arguments letter for
    // letter.
    const auto* replay = reporter.Find(std::string("BM_ReplaySweep/") + size);
    const auto* live = reporter.Find(std::string("BM_ReplayLiveSweep/") + size);
    if (!replay || !live) continue;
    const auto c = [&](const char* name) { return KeepingReporter::Counter(*replay, name); };
    const double rows = c("rows");
    const double perReplay = KeepingReporter::SecondsPerIteration(*replay);
    const double liveSweep = KeepingReporter::SecondsPerIteration(*live);
    const double liveTicks = KeepingReporter::Counter(*live, "ticks_per_sweep");
    int w = 0, h = 0, ratio = 0;
    // Reads the numbers back out of the same string: w:1920/h:1080/ratio:2 gives 1920, 1080 and 2.
    std::sscanf(size, "w:%d/h:%d/ratio:%d", &w, &h, &ratio);
    figures.Add(Format("10 replay of a whole sweep, %dx%d at %d: ms per replay", w, h, ratio),
                Format("%.1f ms (canvas and reset %.1f, rows %.1f, the picture's copy %.1f; %.0f rows)",
                       1e3 * perReplay, c("make_ms"), c("rows_ms"), c("copy_ms"), rows),
                "-");
    // Mixes units: rows_ms is in ms and liveSweep in seconds, hence the different factors. With
    // rows_ms 4 for 4000 rows and a live sweep of 2 ms over 4000 ticks, it prints 1.000 / 0.500 us
    // and rows 2.00x the live ticks.
    figures.Add("  per row / the live ticks' per tick, the same sweep and size",
                Format("%.3f / %.3f us (rows %.2fx the live ticks; the whole replay %.2fx; %.0f ticks)",
                       1e3 * c("rows_ms") / rows, 1e6 * liveSweep / liveTicks, 1e-3 * c("rows_ms") / liveSweep,
                       perReplay / liveSweep, liveTicks),
                "-");
  }
  if (const auto* resized = reporter.Find("BM_RealTimeReplay")) {
    const auto c = [&](const std::string& name) { return KeepingReporter::Counter(*resized, name); };
    figures.Note(Format(
        "replay in real time: %.0f rounds of %.0f s quiet, %.0f s resized every 300 ms (1280x1000 and 3840x2160 by "
        "turns) and %.0f s of floor_pacer; medians of the rounds, the late gaps' causes summed over them",
        c("rounds"), c("span_s"), c("span_s"), c("span_s")));
    figures.Add(
        tag("10 replay in real time [%s]: ticks per s, resized / quiet"),
        Format("%.2f / %.2f (floor %.2f)", c("resize_ticks_per_s"), c("quiet_ticks_per_s"), c("floor_ticks_per_s")),
        "resized no fewer than quiet");
    figures.Add(tag("10 replay in real time [%s]: gaps > period + 1 ms, per span, resized / quiet"),
                Format("%.0f / %.0f (floor %.0f; most in a round %.0f / %.0f / %.0f)", c("resize_late_1ms"),
                       c("quiet_late_1ms"), c("floor_late_1ms"), c("resize_late_1ms_max"), c("quiet_late_1ms_max"),
                       c("floor_late_1ms_max")),
                "resized no more than quiet");
    figures.Add("  ticks short of the pace, resized / quiet; longest gap",
                Format("%.1f / %.1f (floor %.1f); %.2f / %.2f ms", c("resize_ticks_short"), c("quiet_ticks_short"),
                       c("floor_ticks_short"), 1e-3 * c("resize_gap_max_us"), 1e-3 * c("quiet_gap_max_us")),
                "-");
    // Each cause comes with its own total, because a bare count says little: 3 late of 50 swaps is
    // 6 %, 3 of 30000 plain gaps is 0.01 %.
    figures.Add("  late gaps resized, all rounds: at a swap / at an ask / beside a replay / none running",
                Format("%.0f of %.0f swaps / %.0f of %.0f asks / %.0f of %.0f gaps / %.0f of %.0f gaps",
                       c("late_at_swap"), c("swaps"), c("late_at_ask"), c("resizes"), c("late_beside"),
                       c("gaps_beside"), c("late_alone"), c("gaps_alone")),
                "-");
    figures.Add("  the swap's lateness of its tick: median / max",
                Format("%.0f / %.0f us", c("swap_late_median_us"), c("swap_late_max_us")), "-");
    figures.Add(tag("10 replay in real time [%s]: resize handed to the first tick on the new picture"),
                Format("median %.1f / max %.1f ms (%.0f of %.0f followed)", c("follow_median_ms"), c("follow_max_ms"),
                       c("followed"), c("resizes")),
                "-");
    figures.Add("  ... to the frame read at the new size",
                Format("median %.1f / max %.1f ms (%.0f read)", c("shown_median_ms"), c("shown_max_ms"), c("shown")),
                "-");
  }

  // 11: a whole sweep's picture at 1280 x 900 as the bytes of a PNG, an SVG and a PDF, in ratios
  // to the PNG's time and between each vector picture compact and as drawn.
  if (const auto* png = reporter.Find("BM_SweepPicture/type:0/as_drawn:0")) {
    const double pngSeconds = KeepingReporter::SecondsPerIteration(*png);
    const double pngBytes = KeepingReporter::Counter(*png, "bytes");
    figures.Add("11 sweep picture 1280x900, PNG: replay and encoding",
                Format("%.1f ms, %.0f kB", 1e3 * pngSeconds, pngBytes / 1024), "-");
    // The numbers are the benchmark's type argument, with 0 for the PNG above; type 2 as drawn is
    // looked up as BM_SweepPicture/type:2/as_drawn:1.
    for (const auto& [type, name] : {std::pair{1, "SVG"}, std::pair{2, "PDF"}}) {
      const auto* compact = reporter.Find(Format("BM_SweepPicture/type:%d/as_drawn:0", type));
      const auto* asDrawn = reporter.Find(Format("BM_SweepPicture/type:%d/as_drawn:1", type));
      if (!compact || !asDrawn) continue;
      const double seconds = KeepingReporter::SecondsPerIteration(*compact);
      const double drawnSeconds = KeepingReporter::SecondsPerIteration(*asDrawn);
      const double bytes = KeepingReporter::Counter(*compact, "bytes");
      const double drawnBytes = KeepingReporter::Counter(*asDrawn, "bytes");
      figures.Add(Format("11 sweep picture 1280x900, %s: time and size", name),
                  Format("%.1f ms (%.2fx the PNG's), %.0f kB", 1e3 * seconds, seconds / pngSeconds, bytes / 1024), "-");
      // Divides the as-drawn picture by the compact one, so values above 1 are what compacting
      // saves: 300 kB against 100 kB prints 3.00x.
      figures.Add(Format("  %s as drawn, every covered element kept", name),
                  Format("%.1f ms (%.2fx compact), %.0f kB (%.2fx compact)", 1e3 * drawnSeconds, drawnSeconds / seconds,
                         drawnBytes / 1024, drawnBytes / bytes),
                  "-");
    }
  }

  // 6, in process.
  if (const auto* memory = reporter.Find("BM_Memory60Sweeps")) {
    const auto c = [&](const char* name) { return KeepingReporter::Counter(*memory, name); };
    figures.Add(tag("6 memory in process [%s]: peak VmHWM"), Format("%.1f MB", c("hwm_kB") / 1024), "<= 48 MB");
    // Counting from sweep 1 leaves out what was already resident by then, so this is growth over
    // the later sweeps. A shrinking process prints a minus sign.
    figures.Add(tag("6 memory in process [%s]: VmRSS sweep 1 -> 60"),
                Format("%+.2f MB (%.1f -> %.1f)", (c("rss_sweep60_kB") - c("rss_sweep1_kB")) / 1024,
                       c("rss_sweep1_kB") / 1024, c("rss_sweep60_kB") / 1024),
                "<= 1 MB");
    figures.Add("  memory run: ms per sweep", Format("%.2f ms", 1e3 * KeepingReporter::SecondsPerIteration(*memory)),
                "-");
    // VmHWM is the highest the process has stood and does not fall when memory is freed, so an
    // earlier benchmark's peak stays in it.
    if (reporter.Runs.size() > 1)
      figures.Note(
          "the peak includes the benchmarks run before it in this process; run it alone "
          "(--benchmark_filter=Memory) for the window's own");
    figures.Note("in process: the benchmark program with TFQuenlith, not the built program");
  }

  for (const std::string& failure : reporter.Failed) figures.Note("could not measure: " + failure);
  figures.Print(tag("app_bench on the %s platform").c_str());
  // 0 says that something ran and that nothing failed, not that the targets were met. A filter
  // matching no benchmark therefore ends with 1 too.
  return reporter.Failed.empty() && !reporter.Runs.empty() ? 0 : 1;
}
