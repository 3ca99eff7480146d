// A sweep's figures against its tick CSV, read here by rules of the test's own; the markers
// against what the drawing draws; a study's and a grid's lines against --sweep --summary's for
// each run alone; the study's reading; the workers' order and their end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CsvText.h"
#include "RecordingCanvas.h"
#include "Run.h"

namespace quenlith::testing {
namespace {

// The lines of a text that ends in '\n'.
std::vector<std::string_view> Lines(std::string_view text) {
  // The check records a failure without stopping. An empty text then makes size() - 1 wrap round,
  // which substr cuts back to the empty text.
  EXPECT_TRUE(!text.empty() && text.back() == '\n');
  // The last newline comes off first, so that the split yields no empty line after it. The pieces
  // are views into the caller's text, which must outlive them.
  return Split(text.substr(0, text.size() - 1), '\n');
}

// Settings are taken by value, so one set can be written both ways, as tick CSV and as summary,
// without the caller's copy changing.
std::string Output(SweepRunSettings settings, bool summary) {
  settings.Summary = summary;
  return SweepText(settings);
}

struct FigureCase {
  const char* Name;
  // Slider positions, not the values shown to a user: pgain at 417 is 0.417 and SetAccelRef at 37
  // is -3.7. A slider not listed stays at the panel's default.
  std::vector<std::pair<Slider, int>> Positions;
  int Width = 1280;
  int Sweeps = 1;
  // What the case is there for, held as well as the figures.
  bool Stops = true, PastLimit = true, Brakes = true, Creeps = true;
};

class SummaryFigures : public ::testing::TestWithParam<FigureCase> {};

// Each figure as the README defines it, worked out here from the tick CSV's text alone.
TEST_P(SummaryFigures, AreTheTickCsvsAsTheReadmeDefinesThem) {
  const FigureCase& c = GetParam();
  SweepRunSettings Settings;
  Settings.Width = c.Width;
  Settings.Sweeps = c.Sweeps;
  for (const auto& [s, p] : c.Positions) Settings.Panel.SetPosition(s, p);
  // Two separate runs of the same settings, so the comparison also relies on a sweep giving the
  // same numbers each time. Both strings are kept in variables because the lines below are views
  // into them.
  const std::string Ticks = Output(Settings, false), Summary = Output(Settings, true);
  const std::vector<std::string_view> TickLines = Lines(Ticks), SummaryLines = Lines(Summary);
  ASSERT_EQ(SummaryLines.size(), 1u + static_cast<std::size_t>(c.Sweeps));
  EXPECT_EQ(SummaryLines[0],
            "sweep,pos-gain,vel-gain,accel-gain,car-mass,ref-pos,initial-vel,accel-limit-gain,accel-limit-ref,"
            "StopTime_s,StopPos,StopError,PeakDecel,PeakDecelTime_s,OverLimit_s,FinalPos,BrakeStartTick,"
            "BrakeStartPos,CreepStartTick,CreepStartPos");

  // The tick CSV's columns by name.
  const std::vector<std::string_view> Names = Split(TickLines[0], ',');
  // Looks the position up by name, so the test does not depend on the order of the tick CSV's
  // columns. A name that is absent gives Names.size(), one past the last index.
  const auto Column = [&Names](std::string_view name) {
    return static_cast<std::size_t>(std::find(Names.begin(), Names.end(), name) - Names.begin());
  };
  const std::size_t SweepAt = Column("sweep"), TickAt = Column("tick"), TimeAt = Column("time_s"),
                    PosAt = Column("CarPos"), VelAt = Column("CarVel"), AccelAt = Column("CarAccel"),
                    PedalAt = Column("PedalForce"), RefAt = Column("PosRef"), LimitAt = Column("AccelLimitRef");
  ASSERT_LT(LimitAt, Names.size());

  for (int Sweep = 1; Sweep <= c.Sweeps; ++Sweep) {
    SCOPED_TRACE("sweep " + std::to_string(Sweep));
    // The rows of this sweep alone, in file order, so index 0 is its first tick and back() its
    // last.
    std::vector<std::vector<std::string_view>> Rows;
    for (std::size_t l = 1; l < TickLines.size(); ++l) {
      std::vector<std::string_view> Fields = Split(TickLines[l], ',');
      if (Fields[SweepAt] == std::to_string(Sweep)) Rows.push_back(std::move(Fields));
    }
    ASSERT_FALSE(Rows.empty());
    // Row indexes rather than values, so that time, position and tick can all be taken from the
    // same row later. One left empty means the event never came, and its summary fields must then
    // be empty.
    std::optional<std::size_t> Stop, Brake, Creep;
    std::size_t Peak = 0;
    // Counted in whole ticks, so no error builds up from adding 0.003 repeatedly: 100 ticks
    // compare as exactly 300 ms.
    long long Over = 0;
    for (std::size_t r = 0; r < Rows.size(); ++r) {
      const std::vector<std::string_view>& f = Rows[r];
      // Exactly zero, with no tolerance, and only the first such row. A car standing at the start
      // therefore stops at row 0.
      if (!Stop && Read(f[VelAt]) == 0) Stop = r;
      // Deceleration is acceleration with its sign turned. The strict comparison keeps the
      // earliest of several equal peaks, which decides the peak's time.
      if (-Read(f[AccelAt]) > -Read(Rows[Peak][AccelAt])) Peak = r;
      // The limit is negative, so past it means below it. Acceleration equal to the limit is not
      // counted.
      if (Read(f[AccelAt]) < Read(f[LimitAt])) ++Over;
      // Plotted: ticks 1, 11, 21, ...
      const long Tick = std::stol(std::string(f[TickAt]));
      // The markers are looked for at plotted ticks alone, while the stop, the peak and the time
      // over the limit take every tick. Those three must therefore stay above this line.
      if ((Tick - 1) % 10 != 0) continue;
      const double Pedal = Read(f[PedalAt]);
      // Braking starts once, at the first plotted tick with the pedal above 0.5. The creep test
      // sits in the else branch, so one row can never be both.
      if (!Brake && Pedal > 0.5) {
        Brake = r;
      } else if (Brake && !Creep && Tick > std::stol(std::string(Rows[*Brake][TickAt])) + 10 && Pedal < 2.0) {
        // The creep must come later than the plotted tick right after the brake's. With braking at
        // tick 1201, tick 1211 is not above 1201 + 10, so 1221 is the first that can count.
        Creep = r;
      }
    }
    const std::vector<std::string_view> Line = Split(SummaryLines[static_cast<std::size_t>(Sweep)], ',');
    // One sweep number, eight settings and eleven figures.
    ASSERT_EQ(Line.size(), 20u) << SummaryLines[static_cast<std::size_t>(Sweep)];
    EXPECT_EQ(Line[0], std::to_string(Sweep));
    // The settings fill fields 1 to 8 in the order of SliderSettings, each as its text and not its
    // position: 417 for pos-gain is compared as 0.417.
    for (std::size_t s = 0; s < SliderCount; ++s)
      EXPECT_EQ(Line[1 + s], SettingText(SliderSettings[s], Settings.Panel.Position(SliderSettings[s].Control)));
    // Finds a field through SummaryColumns, whose order must be the order of the line's fields.
    const auto Figure = [&Line](std::string_view name) {
      for (std::size_t i = 0; i < SummaryColumns.size(); ++i)
        if (SummaryColumns[i].Name == name) return Line[i];
      // A fatal assertion returns void, which a lambda that returns a view cannot do. The failure
      // is recorded instead and an empty view handed back.
      ADD_FAILURE() << "no column " << name;
      return std::string_view();
    };
    // Held against the case's own flag, so a case meant to show a car that never stops fails if a
    // change in the model makes it stop.
    EXPECT_EQ(Stop.has_value(), c.Stops);
    if (Stop) {
      EXPECT_EQ(Figure("StopTime_s"), Rows[*Stop][TimeAt]);
      EXPECT_EQ(Read(Figure("StopPos")), Read(Rows[*Stop][PosAt]));
      // Position less target, so negative when the car stands short of it. The equality is exact,
      // which holds only while both texts carry enough digits to give back the same double.
      EXPECT_EQ(Read(Figure("StopError")), Read(Rows[*Stop][PosAt]) - Read(Rows[*Stop][RefAt]));
    } else {
      EXPECT_EQ(Figure("StopTime_s"), "");
      EXPECT_EQ(Figure("StopPos"), "");
      EXPECT_EQ(Figure("StopError"), "");
    }
    EXPECT_EQ(Read(Figure("PeakDecel")), -Read(Rows[Peak][AccelAt]));
    EXPECT_EQ(Figure("PeakDecelTime_s"), Rows[Peak][TimeAt]);
    EXPECT_EQ(Over > 0, c.PastLimit);
    // Ticks x 0.003, to the millisecond.
    EXPECT_EQ(std::llround(Read(Figure("OverLimit_s")) * 1000), Over * 3);
    EXPECT_EQ(Read(Figure("FinalPos")), Read(Rows.back()[PosAt]));
    EXPECT_EQ(Brake.has_value(), c.Brakes);
    EXPECT_EQ(Creep.has_value(), c.Creeps);
    // Ticks and positions of the markers are compared as text, so the summary must write them with
    // the very digits of the tick CSV.
    EXPECT_EQ(Figure("BrakeStartTick"), Brake ? Rows[*Brake][TickAt] : "");
    EXPECT_EQ(Figure("BrakeStartPos"), Brake ? Rows[*Brake][PosAt] : "");
    EXPECT_EQ(Figure("CreepStartTick"), Creep ? Rows[*Creep][TickAt] : "");
    EXPECT_EQ(Figure("CreepStartPos"), Creep ? Rows[*Creep][PosAt] : "");
  }
}

// A case that leaves out the last four values expects all four events, as they default to true.
// The names become part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Runs, SummaryFigures,
    ::testing::Values(FigureCase{"Defaults", {}},
                      FigureCase{"OddGainsAndLimit", {{Slider::pgain, 417}, {Slider::SetAccelRef, 37}}},
                      // No acceleration loop: the car never brakes, never stops, and only creeps.
                      FigureCase{"NeverBrakes", {{Slider::AGain, 0}}, 1280, 1, false, false, false, false},
                      // A limit the braking never reaches.
                      FigureCase{"NeverPastTheLimit", {{Slider::SetAccelRef, 100}}, 1280, 1, true, false, true, true},
                      // Standing at the start: stopped at the first tick, no marker.
                      FigureCase{"StandingStart", {{Slider::InitSpeed, 0}}, 1280, 1, true, false, false, false},
                      FigureCase{"ThreeNarrowSweeps", {{Slider::pgain, 700}}, 300, 3},
                      FigureCase{"HeavyFastNearTarget",
                                 {{Slider::Cmass, 5000}, {Slider::InitSpeed, 150}, {Slider::SetPos, 75}}}),
    [](const ::testing::TestParamInfo<FigureCase>& info) { return std::string(info.param.Name); });

// The figures the README gives for the defaults.
TEST(SummaryDefaults, StopAt24609AndPeakDecelerationAt4812) {
  // Kept in a variable because the fields below are views into it. Passing the temporary straight
  // to Lines would leave them dangling.
  const std::string Text = Output(SweepRunSettings{}, true);
  const std::vector<std::string_view> Line = Split(Lines(Text)[1], ',');
  // Fields 0 to 8 are the sweep number and the settings, so 9 and 10 are the stop's time and
  // position, and 12 and 13 the peak and its time. At 0.003 s a tick, 24.609 s is 8203 ticks.
  EXPECT_EQ(Line[9], "24.609");
  EXPECT_NEAR(Read(Line[10]), 139.9975, 0.00005);
  EXPECT_NEAR(Read(Line[12]), 5.7681, 0.00005);
  EXPECT_EQ(Line[13], "4.812");
}

// The markers' ticks are those at which the drawing draws them, on a canvas that keeps every
// text it is given.
TEST(SummaryMarkers, AreWhereTheDrawingDrawsThem) {
  // The run with AGain at 0 draws neither marker, so the empty fields are checked against the
  // drawing too.
  for (const std::vector<std::pair<Slider, int>>& Positions : std::vector<std::vector<std::pair<Slider, int>>>{
           {}, {{Slider::pgain, 417}}, {{Slider::AGain, 0}}, {{Slider::SetAccelRef, 20}}}) {
    FixedControlPanel Panel;
    for (const auto& [s, p] : Positions) Panel.SetPosition(s, p);
    RecordingCanvas Canvas(1280, NormalClientHeight);
    Simulation Sim;
    // Makes the first tick begin a sweep from its reset, so that Tick counts from that sweep's
    // start.
    Sim.RunControl.SweepResetPending = true;
    std::string Brake, Creep;
    int Tick = 0;
    do {
      // Cleared before each tick, so a marker text found afterwards was drawn by this tick and not
      // an earlier one.
      Canvas.Clear();
      RunTick(Sim, Canvas, Panel);
      ++Tick;
      if (!Canvas.TextsStarting("BRAKE START").empty()) Brake = std::to_string(Tick);
      if (!Canvas.TextsStarting("CREEP START").empty()) Creep = std::to_string(Tick);
    } while (Sim.Display.TickCount != 0);
    std::string Line;
    // The loop ended when TickCount returned to 0, at the reset that closes the sweep. By then the
    // finished sweep is held as the last whole one, and the current record is no longer it.
    AppendSummaryLine(Line, Sim.Record.LastWhole());
    const std::vector<std::string_view> Fields = Split(std::string_view(Line).substr(0, Line.size() - 1), ',');
    // Fields 16 and 18 are the two start ticks. A marker that was never drawn leaves its string
    // empty, which matches the empty field.
    EXPECT_EQ(Fields[16], Brake);
    EXPECT_EQ(Fields[18], Creep);
  }
}

// The README's table of the summary's columns is the one the line is written from.
TEST(SummaryColumnsTable, TheReadmeTableIsTheColumnsTheLineIsWrittenFrom) {
  std::ifstream In(std::string(QUENLITH_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(In);
  // The empty braces stand for the end-of-stream iterator, so the whole file is read.
  const std::string Readme(std::istreambuf_iterator<char>(In), {});
  const std::string Head = "| summary column | what | unit | from the tick CSV's |\n| --- | --- | --- | --- |\n";
  const std::size_t Start = Readme.find(Head);
  ASSERT_NE(Start, std::string::npos) << "README.md has no table of the summary's columns";
  const std::size_t End = Readme.find("\n\n", Start);
  // Takes the rows after the heading up to the blank line. The + 1 keeps the last row's own
  // newline, since each expected row ends in one.
  const std::string Table = Readme.substr(Start + Head.size(), End - Start - Head.size() + 1);
  std::string Expected, Names;
  for (const SummaryColumn& c : SummaryColumns) {
    Expected.append("| `").append(c.Name).append("` | ").append(c.Meaning).append(" | ");
    // A column without a unit symbol shows a dash in the table.
    Expected.append(c.Of.Symbol.empty() ? std::string_view("-") : c.Of.Symbol).append(" | ");
    std::string From;
    // The source columns are stored as one comma-separated text; a,b becomes two names, each in
    // backquotes, parted by a comma and a space.
    for (const std::string_view f : Split(c.From, ','))
      From.append(From.empty() ? "" : ", ").append("`").append(f).append("`");
    Expected.append(From).append(" |\n");
    Names.append(Names.empty() ? "" : ",").append(c.Name);
  }
  EXPECT_EQ(Table, Expected);
  EXPECT_EQ(SummaryHeader(), Names + "\n");
  // Every column it is read from is a column of the tick CSV.
  for (const SummaryColumn& c : SummaryColumns)
    for (const std::string_view f : Split(c.From, ',')) {
      // The tick CSV's columns are spread over two tables, so a name counts as found in either.
      // This catches a tick column renamed in one place only.
      bool Found = false;
      for (const CsvColumn& t : CountColumns) Found = Found || t.Name == f;
      for (const CsvColumn& t : ModelColumns) Found = Found || t.Name == f;
      EXPECT_TRUE(Found) << c.Name << " is read from " << f;
    }
}

// --- Studies and grids ---------------------------------------------------------------------

std::string Collect(const std::function<bool(const TextSink&)>& fill) {
  // The sink's true asks for more, so nothing here ends the run early, and fill itself must report
  // success. Parts are joined as they come, so their order is tested but not how the text is cut
  // up.
  std::string Text;
  EXPECT_TRUE(fill([&Text](std::string_view part) {
    Text += part;
    return true;
  }));
  return Text;
}

// What all runs of a study share. The sliders stay at their defaults here; the study or the grid
// supplies each run's own.
SweepRunSettings Each(int width = 1280) {
  SweepRunSettings s;
  s.Width = width;
  s.Summary = true;
  return s;
}

// Every run's line as --sweep --summary writes it for that run alone, at any number of jobs.
TEST(StudyRuns, EachLineIsTheRunsOwnSummaryAtAnyJobs) {
  // Seven gains by three limits make 21 runs. The gain 417 comes twice on purpose: repeated
  // settings must still give a line each time.
  std::vector<FixedControlPanel> Runs;
  std::string Alone = SummaryHeader();
  for (const int Gain : {125, 300, 417, 1000, 417, 600, 800}) {
    for (const int Ref : {0, 37, 100}) {
      FixedControlPanel p;
      p.SetPosition(Slider::pgain, Gain);
      p.SetPosition(Slider::SetAccelRef, Ref);
      Runs.push_back(p);
      SweepRunSettings One = Each(200);
      One.Panel = p;
      // The line is a view into a temporary string. That is allowed only because += copies it
      // before the statement ends.
      Alone += Lines(Output(One, true))[1];
      Alone += '\n';
    }
  }
  // Forty is more jobs than there are runs.
  for (const int Jobs : {1, 2, 3, 8, 40}) {
    SCOPED_TRACE("jobs " + std::to_string(Jobs));
    EXPECT_EQ(Collect([&](const TextSink& sink) { return RunStudy(Runs, Each(200), Jobs, sink); }), Alone);
  }
}

TEST(StudyRuns, AGridIsEveryCombinationTheFirstSettingSlowest) {
  std::string Why;
  // The first argument is the setting's place in the header's order: 0 is pos-gain and 7 is
  // accel-limit-ref.
  const std::optional<SettingSpan> Gains = SpanOf(0, "0.3:0.5:0.1", Why);
  const std::optional<SettingSpan> Limits = SpanOf(7, "-10:-9:0.5", Why);
  ASSERT_TRUE(Gains && Limits) << Why;
  EXPECT_EQ(Gains->Values(), 3);
  // The values -10, -9.5 and -9 are the positions 100, 95 and 90, so the setting rises while the
  // position falls.
  EXPECT_EQ(Limits->Values(), 3);
  const Grid Combinations(FixedControlPanel{}, {*Gains, *Limits});
  ASSERT_EQ(Combinations.Runs(), 9u);
  std::string Alone = SummaryHeader();
  for (const int Gain : {300, 400, 500})
    for (const int Ref : {100, 95, 90}) {
      // The first setting is the slow digit of the index and the second the fast one. Gain 400
      // with position 95 gives 1 * 3 + 1, index 4.
      const FixedControlPanel p = Combinations.At(static_cast<std::uint64_t>((Gain - 300) / 100 * 3 + (100 - Ref) / 5));
      EXPECT_EQ(p.Position(Slider::pgain), Gain);
      EXPECT_EQ(p.Position(Slider::SetAccelRef), Ref);
      SweepRunSettings One = Each(100);
      One.Panel = p;
      Alone += Lines(Output(One, true))[1];
      Alone += '\n';
    }
  EXPECT_EQ(Collect([&](const TextSink& sink) { return RunGrid(Combinations, Each(100), 4, sink); }), Alone);
}

TEST(StudyRuns, AGridTooLargeToCountSaturatesAndEveryIndexIsACombination) {
  std::vector<SettingSpan> Spans;
  for (std::size_t s = 0; s < SliderCount; ++s) {
    const ControlLayout& Layout = LayoutOf(SliderSettings[s].Control);
    std::string Why;
    // Each slider's full range in its finest step. Where the sign is negative the highest position
    // is the lowest value, so FROM is taken from Max; a range given from high to low is refused.
    // The step is position 1 written with a positive sign, 0.001 for pos-gain.
    const std::string Range = SettingText(SliderSettings[s], SliderSettings[s].Sign > 0 ? Layout.Min : Layout.Max) +
                              ":" +
                              SettingText(SliderSettings[s], SliderSettings[s].Sign > 0 ? Layout.Max : Layout.Min) +
                              ":" + SettingText({SliderSettings[s].Control, "", SliderSettings[s].Decimals, 1}, 1);
    const std::optional<SettingSpan> Span = SpanOf(s, Range, Why);
    ASSERT_TRUE(Span) << Why;
    Spans.push_back(*Span);
  }
  const Grid Everything(FixedControlPanel{}, Spans);
  // The product of the eight counts does not fit in 64 bits. It must stay at the largest value,
  // since a wrapped one could pass for a small grid.
  EXPECT_EQ(Everything.Runs(), UINT64_MAX);
  // The last index still names positions within every slider's range.
  const FixedControlPanel Last = Everything.At(UINT64_MAX - 1);
  for (const SliderSetting& s : SliderSettings) {
    EXPECT_GE(Last.Position(s.Control), LayoutOf(s.Control).Min);
    EXPECT_LE(Last.Position(s.Control), LayoutOf(s.Control).Max);
  }
}

TEST(StudyRuns, ARangesEndsAndStepAreHeldToTheSlider) {
  std::string Why;
  // TO need not be a step from FROM; the values stop short of it.
  const std::optional<SettingSpan> Short = SpanOf(0, "0.2:0.8:0.25", Why);
  ASSERT_TRUE(Short);
  // The values are 0.2, 0.45 and 0.7; the next, 0.95, would pass 0.8.
  EXPECT_EQ(Short->Values(), 3);
  EXPECT_TRUE(SpanOf(0, "0.200:0.800:0.005", Why));
  EXPECT_TRUE(SpanOf(3, "500:500:1", Why));
  // A step far longer than the range is accepted, as is a range whose ends are equal.
  EXPECT_TRUE(SpanOf(3, "500:5000:999999999", Why));
  // In turn: ends reversed, a step finer than the slider's, zero and negative steps, an end below
  // 0.125 and one above 1.000, then missing, empty or extra parts, a space, and text that is no
  // number.
  for (const char* Bad : {"0.8:0.2:0.005", "0.2:0.8:0.0005", "0.2:0.8:0", "0.2:0.8:-0.1", "0.1:0.8:0.1", "0.2:1.1:0.1",
                          "0.2:0.8", ":0.8:0.1", "0.2:0.8:0.1:", "0.2 :0.8:0.1", "a:b:c"})
    EXPECT_FALSE(SpanOf(0, Bad, Why)) << Bad;
}

// Runs in order whatever order they end in, and a write that fails stops the workers: none
// left running, and no run begun long after.
TEST(StudyRunInOrder, HandsTheTextsInOrderAndStopsOnAFailedWrite) {
  // Each even run waits until the odd one after it is done: the runs end out of order.
  std::mutex Lock;
  std::condition_variable Changed;
  // Read and written only under Lock while workers run. The elements of a vector<bool> share
  // bytes, so even writes to different indexes would race without it.
  std::vector<bool> Done(100, false);
  std::atomic<int> Started{0};
  const auto OutOfOrder = [&](std::uint64_t i, std::string& text) {
    ++Started;
    std::unique_lock<std::mutex> Held(Lock);
    // Needs at least two workers: with one, run 0 would wait for run 1, which could never begin.
    // The bound on i + 1 keeps an even last run from waiting for one that does not exist.
    if (i % 2 == 0 && i + 1 < Done.size()) Changed.wait(Held, [&] { return Done[i + 1]; });
    Done[i] = true;
    // Several even runs may be waiting, each for a different neighbour, so all are woken to test
    // their own condition.
    Changed.notify_all();
    text = std::to_string(i) + "\n";
    return true;
  };
  std::string Expected;
  for (int i = 0; i < 100; ++i) Expected += std::to_string(i) + "\n";
  for (const int Jobs : {2, 7}) {
    // Without this the second round would find every run already done, and no run would wait.
    std::fill(Done.begin(), Done.end(), false);
    EXPECT_EQ(Collect([&](const TextSink& sink) { return RunInOrder(100, Jobs, OutOfOrder, sink); }), Expected);
  }

  // A write that fails: the runs never get more than the ring (a few a worker) ahead of what
  // was written, so a million are never begun.
  Started = 0;
  // The first two writes succeed and the third fails.
  int Writes = 0;
  EXPECT_FALSE(RunInOrder(
      1000000, 4,
      [&Started](std::uint64_t i, std::string& text) {
        ++Started;
        text = std::to_string(i) + "\n";
        return true;
      },
      [&Writes](std::string_view) { return ++Writes < 3; }));
  // Loose on purpose: how many runs were begun depends on thread timing, but it stays tiny beside
  // a million.
  EXPECT_LT(Started.load(), 100);

  // A run that fails ends it too.
  EXPECT_FALSE(RunInOrder(
      1000, 3,
      [](std::uint64_t i, std::string& text) {
        text = "x";
        // Run 17 fails while every write succeeds, so the false result can come only from the run.
        return i != 17;
      },
      [](std::string_view) { return true; }));
  // With no runs the result is success, although this sink would refuse a write if it were called.
  EXPECT_TRUE(RunInOrder(0, 3, OutOfOrder, [](std::string_view) { return false; }));
  EXPECT_GE(UsableProcessors(), 1);
}

// The study's CSV as a person or a spreadsheet writes it.
TEST(StudyReading, TakesTheSettingsNamedAndTheDefaultsForTheRest) {
  // The columns may come in any order and fields may be quoted. A trailing zero as in 0.4170 is no
  // finer step and reads as 417.
  const StudyInput In = ReadStudy("car-mass,pos-gain\n1000,0.3\n\"5000\",\"0.4170\"\n", "s.csv");
  ASSERT_EQ(In.Refusal, "");
  ASSERT_EQ(In.Runs.size(), 2u);
  EXPECT_EQ(In.Runs[0].Position(Slider::Cmass), 1000);
  EXPECT_EQ(In.Runs[0].Position(Slider::pgain), 300);
  // A setting the header does not name keeps its default.
  EXPECT_EQ(In.Runs[0].Position(Slider::SetPos), FixedControlPanel{}.Position(Slider::SetPos));
  EXPECT_EQ(In.Runs[1].Position(Slider::Cmass), 5000);
  EXPECT_EQ(In.Runs[1].Position(Slider::pgain), 417);
  // CRLF, a byte-order mark, no newline at the end, empty lines after the last run.
  for (const char* Text : {"\xef\xbb\xbf"
                           "accel-limit-ref\r\n-3.7\r\n-10\r\n",
                           "accel-limit-ref\n-3.7\n-10", "accel-limit-ref\n-3.7\n-10\n\n\r\n\n"}) {
    const StudyInput Same = ReadStudy(Text, "s.csv");
    ASSERT_EQ(Same.Refusal, "") << Text;
    ASSERT_EQ(Same.Runs.size(), 2u) << Text;
    EXPECT_EQ(Same.Runs[0].Position(Slider::SetAccelRef), 37);
    EXPECT_EQ(Same.Runs[1].Position(Slider::SetAccelRef), 100);
  }
  // A header alone: no runs.
  EXPECT_EQ(ReadStudy("pos-gain\n", "s").Runs.size(), 0u);
  // An empty refusal with no runs means a valid study with nothing to do, unlike an empty file,
  // which is refused.
  EXPECT_EQ(ReadStudy("pos-gain\n", "s").Refusal, "");
}

TEST(StudyReading, RefusesAMalformedLineByItsNumber) {
  struct Case {
    const char* Text;
    const char* Refusal;
  };
  const Case Cases[] = {
      {"", "s.csv:1: no header: the first line names the settings, as pos-gain,vel-gain,..."},
      {"\n\n", "s.csv:1: no header: the first line names the settings, as pos-gain,vel-gain,..."},
      {"pos-gain,speed\n",
       "s.csv:1: no setting is named 'speed'; the columns are pos-gain,vel-gain,accel-gain,"
       "car-mass,ref-pos,initial-vel,accel-limit-gain,accel-limit-ref"},
      {"--pos-gain\n",
       "s.csv:1: no setting is named '--pos-gain'; the columns are pos-gain,vel-gain,accel-gain,"
       "car-mass,ref-pos,initial-vel,accel-limit-gain,accel-limit-ref"},
      {"pos-gain,car-mass,pos-gain\n", "s.csv:1: the column 'pos-gain' is given more than once; give it once"},
      {"pos-gain\n0.3\n0.4175\n", "s.csv:3: --pos-gain takes 0.125 to 1.000 in steps of 0.001, not '0.4175'"},
      {"pos-gain\n0.3\n\n0.4\n", "s.csv:3: an empty line: each line after the header is one run"},
      {"pos-gain,car-mass\n0.3,1000\n0.3\n", "s.csv:3: 1 fields where the header names 2"},
      {"pos-gain,car-mass\n0.3,1000,7\n", "s.csv:2: 3 fields where the header names 2"},
      {"car-mass\n\"2,000\"\n", "s.csv:2: --car-mass takes 500 to 5000 in steps of 1, not '2,000'"},
      {"car-mass\n\"2000\n", "s.csv:2: a quoted field is not closed on its line"},
      {"car-mass\n\"2000\"0\n", "s.csv:2: a quoted field goes on after its closing quote"},
      {"car-mass\n 2000\n", "s.csv:2: --car-mass takes 500 to 5000 in steps of 1, not ' 2000'"},
      {"car-mass\n2000\r\r\n", "s.csv:2: --car-mass takes 500 to 5000 in steps of 1, not '2000\\x0d'"},
      {"car-mass\n9999\n", "s.csv:2: --car-mass takes 500 to 5000 in steps of 1, not '9999'"},
      {"car-mass\n\xff\n", "s.csv:2: --car-mass takes 500 to 5000 in steps of 1, not '\xef\xbf\xbd'"},
  };
  for (const Case& c : Cases) {
    const StudyInput In = ReadStudy(c.Text, "s.csv");
    EXPECT_EQ(In.Refusal, c.Refusal) << c.Text;
    // No runs are handed back with a refusal, even where good lines came before the bad one, so a
    // caller cannot start part of a study.
    EXPECT_TRUE(In.Runs.empty());
  }
}

}  // namespace
}  // namespace quenlith::testing
