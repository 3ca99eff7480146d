// The tick driver: the first tick, pacing, and handlers kept out of ticks.
#include <QKeyEvent>
#include <QSlider>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "PlainControlPanel.h"
#include "WindowFixture.h"

namespace quenlith::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto RealTimePeriod = std::chrono::nanoseconds(1'000'000'000 / 340);

TEST_F(WindowTest, FirstTickResetsTheSweepBeforeItsStep) {
  // Written on the tick thread, read once it has ended.
  std::optional<ModelState> AfterFirst;
  std::optional<DisplayState> DisplayAfterFirst;
  Window->SetTickObserver([&](Clock::time_point, const Simulation& sim, const RasterCanvas&) {
    if (AfterFirst) return;
    AfterFirst = sim.Model;
    DisplayAfterFirst = sim.Display;
  });
  ShowAndTick();
  Window.reset();
  ASSERT_TRUE(AfterFirst);

  // The same tick by hand: reset from the default sliders, then one step.
  Simulation ByHand;
  const ModelState& Model = ByHand.Model;
  PlainControlPanel Defaults;
  RasterCanvas Scratch(QSize(ClientW, ClientH), WindowFont());
  SweepReset(ByHand.Drawing(), Scratch, Defaults);
  SimulationStep(ByHand.Model);

  struct Field {
    const char* Name;
    double ModelState::*Member;
  };
  const Field Fields[] = {
      {"CarPos", &ModelState::CarPos},       {"CarVel", &ModelState::CarVel},
      {"VelEst", &ModelState::VelEst},       {"PedalForce", &ModelState::PedalForce},
      {"PosGain", &ModelState::PosGain},     {"VelGain", &ModelState::VelGain},
      {"AccelGain", &ModelState::AccelGain}, {"CarMass", &ModelState::CarMass},
      {"PosRef", &ModelState::PosRef},       {"AccelLimitRef", &ModelState::AccelLimitRef},
      {"TimeStep", &ModelState::TimeStep},
  };
  for (const Field& f : Fields) EXPECT_EQ((*AfterFirst).*f.Member, Model.*f.Member) << f.Name;
  // A step before the reset would have been undone by the run start.
  EXPECT_GT(AfterFirst->CarPos, 0.0);
  EXPECT_EQ(DisplayAfterFirst->TickCount, 1);
  EXPECT_EQ(DisplayAfterFirst->ChartBaseY, ClientH - 140);
}

// Tick start times as the tick thread reports them.
class StartLog {
 public:
  explicit StartLog(TFQuenlith& window, std::function<void(std::size_t seen)> also = nullptr) : Window(window) {
    Window.SetTickObserver([this, also](Clock::time_point start, const Simulation&, const RasterCanvas&) {
      std::size_t Seen = 0;
      {
        const std::lock_guard<std::mutex> Held(Lock);
        Starts.push_back(start);
        Seen = Starts.size();
      }
      if (also) also(Seen);
    });
  }
  ~StartLog() { Window.SetTickObserver(nullptr); }

  std::size_t Size() const {
    const std::lock_guard<std::mutex> Held(Lock);
    return Starts.size();
  }
  // The first `count`, once that many have come.
  std::vector<Clock::time_point> First(std::size_t count) {
    WaitUntil([&] { return Size() >= count; }, 10000);
    const std::lock_guard<std::mutex> Held(Lock);
    return std::vector<Clock::time_point>(Starts.begin(),
                                          Starts.begin() + static_cast<std::ptrdiff_t>(std::min(count, Starts.size())));
  }

 private:
  TFQuenlith& Window;
  mutable std::mutex Lock;
  std::vector<Clock::time_point> Starts;
};

TEST_F(WindowTest, RealTimeTicksStartAtLeastOnePeriodApart) {
  ShowAndTick();
  const std::vector<Clock::time_point> Starts = StartLog(*Window).First(341);
  ASSERT_EQ(Starts.size(), 341u);
  Clock::duration Shortest = Clock::duration::max();
  for (std::size_t i = 1; i < Starts.size(); ++i) Shortest = std::min(Shortest, Starts[i] - Starts[i - 1]);
  EXPECT_GE(Shortest, RealTimePeriod);
  // Each tick's share is the period exactly: no faster, and no slower either.
  EXPECT_EQ(Window->Stats().LastShare, RealTimePeriod);
  const double Seconds = std::chrono::duration<double>(Starts.back() - Starts.front()).count();
  const double Rate = 340 / Seconds;
  std::printf("real time: %.1f ticks/s, shortest gap %.1f us\n", Rate,
              std::chrono::duration<double, std::micro>(Shortest).count());
  RecordProperty("RealTimeTicksPerSecond", std::to_string(Rate));
  EXPECT_LE(Rate, 340.0);
  // Only a gross pacing fault is caught here: the rate itself is
  // measured by bench/app_bench, and CI runs this on a loaded machine and under sanitizers.
  EXPECT_GT(Rate, 100.0);
}

TEST_F(WindowTest, ModeIsReadAtTheStartOfEachTick) {
  ShowAndTick();
  std::vector<Clock::time_point> Starts;
  Clock::time_point PressedAt;
  {
    StartLog Log(*Window);
    // A press during a real-time tick's wait leaves that wait as it was.
    ASSERT_TRUE(WaitUntil([&] { return Log.Size() >= 1; }));
    PressedAt = Clock::now();
    Window->Button1Click();
    Starts = Log.First(200);
  }
  ASSERT_EQ(Starts.size(), 200u);
  std::size_t Pressed = 0;
  while (Pressed + 1 < Starts.size() && Starts[Pressed + 1] < PressedAt) ++Pressed;
  // Every tick that started before the press kept real time's share, the one waiting then too.
  for (std::size_t i = 0; i <= Pressed; ++i) EXPECT_GE(Starts[i + 1] - Starts[i], RealTimePeriod) << i;
  // The ticks after it run back to back.
  ASSERT_LT(Pressed + 100, Starts.size()) << "the press took effect only after 100 ticks";
  const auto FastSpan = Starts[Pressed + 100] - Starts[Pressed + 1];
  EXPECT_LT(FastSpan, 99 * RealTimePeriod / 4);
}

TEST_F(WindowTest, SlowTickDelaysTheNextWithoutCatchingUp) {
  ShowAndTick();
  // A tick that overruns its share: the observer runs within the tick's turn.
  const std::vector<Clock::time_point> Starts = StartLog(*Window, [](std::size_t seen) {
                                                  if (seen != 2) return;
                                                  // Work of its own, not a sleep: 20 ms of it.
                                                  const Clock::time_point Until =
                                                      Clock::now() + std::chrono::milliseconds(20);
                                                  while (Clock::now() < Until) {
                                                  }
                                                }).First(12);
  ASSERT_EQ(Starts.size(), 12u);
  EXPECT_GE(Starts[2] - Starts[1], std::chrono::milliseconds(20));
  // The ticks after it keep their own pace: no burst to make up for the lost time.
  for (std::size_t i = 3; i < Starts.size(); ++i) EXPECT_GE(Starts[i] - Starts[i - 1], RealTimePeriod) << i;
}

TEST_F(WindowTest, RepaintsAreThrottledAndDecoupledFromTicks) {
  ShowAndTick();
  PaintCounter Counter(*Window);
  Window->Button1Click();  // fast time: thousands of ticks, each drawing
  const long TicksBefore = Window->Stats().Ticks;
  Pump(1000);
  const long Ticks = Window->Stats().Ticks - TicksBefore;
  std::printf("%d repaints for %ld ticks in 1 s\n", Counter.Paints.load(), Ticks);
  EXPECT_GT(Ticks, 2000);
  EXPECT_GE(Counter.Paints, 10);
  EXPECT_LE(Counter.Paints, 70);
}

// Every sweep reset redraws the whole picture; the track bars over it must not paint again
// for that (a Car Mass track bar takes about a millisecond), only when they change.
TEST_F(WindowTest, RepaintsOfThePictureLeaveTheTrackBarsAlone) {
  ShowAndTick();
  std::vector<std::unique_ptr<PaintCounter>> Tracks;
  for (const ControlLayout& Layout : WindowControls)
    if (Layout.IsSlider) Tracks.push_back(std::make_unique<PaintCounter>(*Window->SliderControl(Layout.Id)));
  PaintCounter Screen(*Window);
  Window->Button1Click();  // fast time: a sweep every few milliseconds
  const long TicksBefore = Window->Stats().Ticks;
  // Several sweeps, each reset painted.
  const long Sweeps = 3L * ClientW * Window->Snapshot().Display.TicksPerPixel;
  ASSERT_TRUE(WaitUntil([&] { return Window->Stats().Ticks - TicksBefore > Sweeps && Screen.Paints >= 10; }, 60000));
  for (const auto& Track : Tracks) EXPECT_EQ(Track->Paints, 0);
}

TEST_F(WindowTest, FastTimeRunsBackToBackAndStillHandlesInput) {
  ShowAndTick();
  Window->Button1Click();
  const long TicksBefore = Window->Stats().Ticks;
  const long HandlersBefore = Window->Stats().HandlerCalls;
  const Clock::time_point Begin = Clock::now();
  // Input arrives through the event queue, as the operator's would, while ticks run.
  QSlider* Targets[] = {Window->SliderControl(Slider::Vgain), Window->SliderControl(Slider::AGain),
                        Window->SliderControl(Slider::SetPos)};
  int Posted = 0;
  while (Clock::now() - Begin < std::chrono::milliseconds(400)) {
    for (QSlider* Target : Targets) {
      QCoreApplication::postEvent(
          Target, new QKeyEvent(QEvent::KeyPress, (Posted % 2) ? Qt::Key_Left : Qt::Key_Right, Qt::NoModifier));
      ++Posted;
    }
    Pump(2);
  }
  ASSERT_TRUE(WaitUntil([&] { return Window->Stats().HandlerCalls - HandlersBefore >= Posted; }));
  const double Seconds = std::chrono::duration<double>(Clock::now() - Begin).count();
  const double Rate = static_cast<double>(Window->Stats().Ticks - TicksBefore) / Seconds;
  std::printf("fast time: %.0f ticks/s with %d key presses\n", Rate, Posted);
  EXPECT_GT(Rate, 5 * 340.0);
  EXPECT_EQ(Window->Stats().HandlerCalls - HandlersBefore, Posted);
  EXPECT_EQ(Window->Stats().HandlersInsideTick, 0);
  EXPECT_EQ(Window->Stats().TicksReentered, 0);
}

TEST_F(WindowTest, FastTimeSweepIsNotPacedToRealTime) {
  ShowAndTick();
  const long SweepTicks = static_cast<long>(ClientW) * Window->Snapshot().Display.TicksPerPixel;
  Window->Button1Click();
  const long Start = Window->Stats().Ticks;
  const Clock::time_point Begin = Clock::now();
  ASSERT_TRUE(WaitUntil([&] { return Window->Stats().Ticks - Start >= SweepTicks; }, 60000));
  const double Seconds = std::chrono::duration<double>(Clock::now() - Begin).count();
  // Paced, the sweep would take SweepTicks / 340 s (about 59 s). The sweep's speed itself is
  // measured in bench/app_bench; here only the absence of the real-time wait is checked,
  // with room for sanitizer builds and a loaded machine.
  EXPECT_LT(Seconds, SweepTicks / 340.0 / 4);
}

}  // namespace
}  // namespace quenlith::testing
