// A sweep drawn again from its record at another size draws what a sweep run at that size from
// its start draws, operation for operation, and the ticks can go on from where it stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingCanvas.h"
#include "Run.h"

namespace quenlith::testing {
namespace {

struct Move {
  int AfterTicks;  // at least 1: before the first tick the sweep reset wipes it
  Slider Control;
  int Position;
};

// A first sweep as the window runs it, on a canvas of its own size: ticks, with the handlers
// between them.
struct LiveSweep {
  LiveSweep(int width, int height) : Canvas(width, height) { Sim.RunControl.SweepResetPending = true; }

  void RunTo(int ticks, const std::vector<Move>& moves) {
    while (Ran < ticks) {
      RunTick(Sim, Canvas, Panel);
      ++Ran;
      for (const Move& m : moves)
        if (m.AfterTicks == Ran) MoveSlider(Sim, Canvas, Panel, m.Control, m.Position);
    }
  }

  Simulation Sim;
  RecordingCanvas Canvas;
  FixedControlPanel Panel;
  int Ran = 0;
};

const std::vector<Move> Moves = {
    {1200, Slider::SetPos, 120}, {3000, Slider::pgain, 700}, {3000, Slider::Cmass, 900}, {4000, Slider::InitSpeed, 20}};

struct Case {
  const char* Name;
  int FromWidth, FromHeight;  // where the sweep ran
  int ToWidth, ToHeight;      // where it is drawn again
  int Ticks;
};

TEST(SweepReplay, DrawsWhatASweepRunAtThatSizeDrawsAndTheTicksGoOnFromIt) {
  const Case Cases[] = {
      {"shrunk", 1280, 900, 800, 600, 5000},
      {"grown", 800, 600, 1920, 1080, 5000},
      {"the same size", 1280, 900, 1280, 900, 4500},
      {"taller, as narrow", 600, 460, 600, 2000, 4100},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    LiveSweep There(c.FromWidth, c.FromHeight);
    There.RunTo(c.Ticks, Moves);
    LiveSweep Here(c.ToWidth, c.ToHeight);
    Here.RunTo(c.Ticks, Moves);

    RecordingCanvas Again(c.ToWidth, c.ToHeight);
    SweepReplay Replay(There.Sim.Record.Recorded(), Again, '.');
    const RecordedSweep Sweep = There.Sim.Record.Recorded();
    ASSERT_EQ(Replay.DrawTo(Sweep.Rows, Sweep.Moves, Again), SweepReplay::Outcome::Drawn);
    EXPECT_EQ(Replay.Drawn(), static_cast<std::size_t>(c.Ticks));
    ASSERT_EQ(Again.Log(), Here.Canvas.Log());

    // The sweep goes on from the replay's display record: the next ticks draw what they draw
    // on the sweep that ran here all along.
    There.Sim.Display = Replay.Display();
    There.Canvas = Again;
    There.Canvas.Clear();
    Here.Canvas.Clear();
    There.RunTo(c.Ticks + 600, {});
    Here.RunTo(c.Ticks + 600, {});
    EXPECT_EQ(There.Canvas.Log(), Here.Canvas.Log());
  }
}

TEST(SweepReplay, GoesOnWithTheRowsAndHandlersRecordedSince) {
  LiveSweep There(1280, 900);
  // A handler right after the first part's last row is drawn once, not twice.
  const std::vector<Move> WithOneAtTheSeam = {{2000, Slider::AGain, 300}, {2500, Slider::SetPos, 90}};
  There.RunTo(2000, WithOneAtTheSeam);
  const RecordedSweep Part = There.Sim.Record.Recorded();
  There.RunTo(3000, WithOneAtTheSeam);
  const RecordedSweep Whole = There.Sim.Record.Recorded();

  RecordingCanvas InTwo(700, 500);
  SweepReplay Replay(Part, InTwo, '.');
  ASSERT_EQ(Replay.DrawTo(Part.Rows, Part.Moves, InTwo), SweepReplay::Outcome::Drawn);
  ASSERT_EQ(Replay.DrawTo(Whole.Rows, Whole.Moves, InTwo), SweepReplay::Outcome::Drawn);

  RecordingCanvas AtOnce(700, 500);
  SweepReplay Once(Whole, AtOnce, '.');
  ASSERT_EQ(Once.DrawTo(Whole.Rows, Whole.Moves, AtOnce), SweepReplay::Outcome::Drawn);
  EXPECT_EQ(InTwo.Log(), AtOnce.Log());
  EXPECT_EQ(InTwo.TextsStarting("Accel Gain = ").size(), 2u);  // the reset's and the handler's
}

TEST(SweepReplay, EndsWhereTheChartAtItsOwnWidthIsFull) {
  // 16 ticks a column at 1280 (20480 ticks), 10 at 1920 (19200): drawn again wider, the sweep
  // is over after 19200 of its 19500 rows.
  LiveSweep There(1280, 900);
  There.RunTo(19500, {});
  LiveSweep Here(1920, 900);
  Here.RunTo(19200, {});

  RecordingCanvas Again(1920, 900);
  const RecordedSweep Sweep = There.Sim.Record.Recorded();
  SweepReplay Replay(Sweep, Again, '.');
  ASSERT_EQ(Replay.DrawTo(Sweep.Rows, Sweep.Moves, Again), SweepReplay::Outcome::Ended);
  EXPECT_EQ(Replay.Drawn(), 19200u);
  // What the sweep here drew up to its end, before the reset that began the next.
  const std::vector<std::string> Drawn = Again.Log();
  const std::vector<std::string> Live = Here.Canvas.Log();
  ASSERT_LT(Drawn.size(), Live.size());
  EXPECT_EQ(Drawn, std::vector<std::string>(Live.begin(), Live.begin() + static_cast<std::ptrdiff_t>(Drawn.size())));
  EXPECT_EQ(Here.Sim.Record.size(), 0u);
  EXPECT_EQ(Here.Sim.Record.LastWhole().Rows.size(), 19200u);
  EXPECT_EQ(Replay.DrawTo(Sweep.Rows, Sweep.Moves, Again), SweepReplay::Outcome::Ended);
}

TEST(SweepReplay, ALaterSweepTakesOverTheCarAndThePedalRowFromTheOneBefore) {
  // The same width, so that both sweeps end at the same tick; another height moves the chart.
  const Case Cases[] = {{"the same size", 1280, 900, 1280, 900, 0}, {"shorter", 1280, 900, 1280, 620, 0}};
  constexpr int FirstSweep = 20480;
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    LiveSweep There(c.FromWidth, c.FromHeight);
    LiveSweep Here(c.ToWidth, c.ToHeight);
    // The target moved late in the first sweep: the car ends it short of the new one.
    const std::vector<Move> Late = {{15000, Slider::SetPos, 160}};
    There.RunTo(FirstSweep - 1, Late);
    Here.RunTo(FirstSweep - 1, Late);
    Here.Canvas.Clear();
    There.RunTo(FirstSweep + 2000, Late);
    Here.RunTo(FirstSweep + 2000, Late);
    ASSERT_EQ(There.Sim.Record.Sweep(), 2);

    RecordingCanvas Again(c.ToWidth, c.ToHeight);
    const RecordedSweep Sweep = There.Sim.Record.Recorded();
    SweepReplay Replay(Sweep, Again, '.');
    ASSERT_EQ(Replay.DrawTo(Sweep.Rows, Sweep.Moves, Again), SweepReplay::Outcome::Drawn);
    // Here's log holds the first sweep's last tick, then the second sweep from its reset on.
    const std::vector<std::string> Drawn = Again.Log();
    const std::vector<std::string> Live = Here.Canvas.Log();
    ASSERT_LE(Drawn.size(), Live.size());
    EXPECT_EQ(Drawn, std::vector<std::string>(Live.end() - static_cast<std::ptrdiff_t>(Drawn.size()), Live.end()));
  }
}

TEST(SweepRecord, ASweepBegunAgainBeforeItsFirstStepIsTheSameSweep) {
  SweepRecord Record;
  FixedControlPanel Panel;
  ModelState Model{};
  Record.BeginSweep(Panel, SweepRecord::Ending::Cut, DisplayState{});
  Record.AddStep(Model);
  Record.BeginSweep(Panel, SweepRecord::Ending::Whole, DisplayState{});
  EXPECT_EQ(Record.Sweep(), 2);
  EXPECT_EQ(Record.LastWhole().Rows.size(), 1u);
  // Reset again at once (a restart): still the second sweep, the last whole one kept, and the
  // sliders as this reset read them.
  Panel.SetPosition(Slider::SetPos, 90);
  Record.AddMove(Slider::pgain, 200);
  Record.BeginSweep(Panel, SweepRecord::Ending::Cut, DisplayState{});
  EXPECT_EQ(Record.Sweep(), 2);
  EXPECT_EQ(Record.Resets(), 3u);
  EXPECT_EQ(Record.LastWhole().Rows.size(), 1u);
  const RecordedSweep Now = Record.Recorded();
  EXPECT_EQ(Now.StartPositions[static_cast<std::size_t>(Slider::SetPos)], 90);
  EXPECT_TRUE(Now.Moves.empty());
  EXPECT_EQ(Now.Reset, 3u);
}

}  // namespace
}  // namespace quenlith::testing
