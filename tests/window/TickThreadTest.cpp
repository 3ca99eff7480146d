// The tick thread and its sleep: what is handed over arrives in order, the frame the window
// paints from is always one tick's whole picture, and a sleep ends at its instant or its poke,
// whichever comes first, by either means of sleeping.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "PollUntil.h"
#include "Quenlith.h"
#include "TickThread.h"

namespace quenlith::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::size_t HashOf(const QImage& image) {
  return qHashBits(image.constBits(), static_cast<std::size_t>(image.sizeInBytes()));
}

// Every frame the GUI thread can read is the picture as one tick left it: never a mix of two
// ticks' drawing, never one caught while a tick draws.
TEST(TickThread, TheFrameIsAlwaysTheWholePictureOfOneTick) {
  for (const bool RealTime : {true, false}) {
    SCOPED_TRACE(RealTime ? "real time" : "fast time");
    std::mutex Lock;
    std::map<long, std::size_t> Drawn;  // the picture after each tick, by tick
    std::atomic<long> Told{0};
    // Wide, so that the chart's head moves a column every few ticks and frames come often.
    TickThread Ticks(QSize(960, 240), 1, WindowFont(), '.', {.Published = [&Told] { ++Told; }, .FirstSweepEnded = {}});
    long Seen = 0;
    Ticks.SetObserver([&](Clock::time_point, const Simulation&, const RasterCanvas& canvas) {
      const std::size_t Hash = HashOf(canvas.Picture());
      const std::lock_guard<std::mutex> Held(Lock);
      Drawn[++Seen] = Hash;
      // Enough to cover the ticks between two frames in fast time.
      if (Drawn.size() > 20000) Drawn.erase(Drawn.begin());
    });
    Ticks.SetRealTime(RealTime);
    Ticks.StartTicks();

    std::map<long, bool> Frames;
    const Clock::time_point Until = Clock::now() + std::chrono::seconds(10);
    const std::size_t Wanted = RealTime ? 20 : 40;
    while (Frames.size() < Wanted && Clock::now() < Until) {
      long Tick = 0;
      QImage Shown;
      // Held as briefly as a paint holds it: a reader that held it all the time would leave
      // no moment to copy a tick in.
      Ticks.Read([&](const TickThread::Frame& frame) {
        Tick = frame.Tick;
        Shown = frame.Picture.copy();
      });
      Ticks.TakeDamage();
      const std::size_t Hash = HashOf(Shown);
      if (Tick == 0 || Frames.count(Tick)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      const std::lock_guard<std::mutex> Held(Lock);
      const auto At = Drawn.find(Tick);
      ASSERT_NE(At, Drawn.end()) << "tick " << Tick << " is not among the last " << Drawn.size();
      Frames[Tick] = At->second == Hash;
    }
    Ticks.Stop();
    ASSERT_GE(Frames.size(), Wanted) << "too few frames in 10 s";
    for (const auto& [Tick, Whole] : Frames) EXPECT_TRUE(Whole) << "the frame of tick " << Tick;
    EXPECT_GT(Told.load(), 0);
  }
}

// What other threads hand over is applied in the order handed, between ticks that keep running.
TEST(TickThread, AppliesWhatIsHandedInTheOrderHanded) {
  TickThread Ticks(QSize(240, 180), 1, WindowFont(), '.', {});
  Ticks.SetRealTime(false);
  Ticks.StartTicks();
  ASSERT_TRUE(PollUntil([&] { return Ticks.Stats().Ticks > 0; }, 10000, 1));
  std::vector<int> Applied;  // the tick thread's alone until the last wait
  constexpr int Count = 2000;
  for (int i = 0; i < Count; ++i) {
    Ticks.Post([&Applied, i](Simulation&, RasterCanvas&) { Applied.push_back(i); });
    if (i % 100 == 0) Ticks.SliderMoved(Slider::pgain, 125 + i / 100);
  }
  double Gain = 0;
  Ticks.RunAndWait([&](Simulation& sim, RasterCanvas&) { Gain = sim.Model.PosGain; });
  ASSERT_EQ(Applied.size(), static_cast<std::size_t>(Count));
  for (int i = 0; i < Count; ++i) ASSERT_EQ(Applied[static_cast<std::size_t>(i)], i);
  // The last slider handed is the one the model follows: 144 / 1000.
  EXPECT_DOUBLE_EQ(Gain, 0.144);
}

// Stopped whatever it is doing: asleep before any tick, waiting in real time, or running flat
// out; the destructor stops it too.
TEST(TickThread, StopsFromEveryState) {
  enum class State { Idle, RealTime, FastTime };
  for (const State s : {State::Idle, State::RealTime, State::FastTime}) {
    auto Ticks = std::make_unique<TickThread>(QSize(240, 180), 1, WindowFont(), '.', TickThread::Hooks{});
    if (s != State::Idle) {
      Ticks->SetRealTime(s == State::RealTime);
      Ticks->StartTicks();
      ASSERT_TRUE(PollUntil([&] { return Ticks->Stats().Ticks >= 5; }, 10000, 1));
    }
    Ticks->Stop();
    const long After = Ticks->Stats().Ticks;
    // Nothing runs on it once stopped: a work handed now never runs.
    bool Ran = false;
    Ticks->Post([&Ran](Simulation&, RasterCanvas&) { Ran = true; });
    Ticks.reset();
    EXPECT_FALSE(Ran);
    EXPECT_EQ(After >= 5, s != State::Idle);
  }
}

// The window's ticks go on while its GUI thread is held up: a dialog's painting, a menu, a
// moved window all hold it.
TEST(TickThread, TicksGoOnWhileTheWindowsThreadIsHeldUp) {
  TFQuenlith Window;
  Window.setGeometry(0, 0, 800, 600);
  Window.show();
  ASSERT_TRUE(PollUntil(
      [&] {
        QCoreApplication::processEvents();
        return Window.Stats().Ticks >= 10;
      },
      10000, 1));
  // The GUI thread takes no event until the ticks have gone on for a tenth of a second's worth
  // (or the guard has passed): the ticks must not wait for it.
  const long Before = Window.Stats().Ticks;
  const Clock::time_point Guard = Clock::now() + std::chrono::seconds(20);
  while (Window.Stats().Ticks - Before < 34 && Clock::now() < Guard) std::this_thread::yield();
  EXPECT_GE(Window.Stats().Ticks - Before, 34) << "the ticks stopped while the window's thread was held up";
}

class SleeperTest : public ::testing::TestWithParam<Sleeper::Means> {};

TEST_P(SleeperTest, EndsAtItsInstantOrItsPokeWhicheverComesFirst) {
  Sleeper Sleep(GetParam());
  // At the instant, not before.
  const Clock::time_point At = Clock::now() + std::chrono::milliseconds(20);
  EXPECT_EQ(Sleep.SleepUntil(At), Sleeper::Woken::Due);
  EXPECT_GE(Clock::now(), At);
  // An instant already past ends it at once.
  EXPECT_EQ(Sleep.SleepUntil(Clock::now() - std::chrono::seconds(1)), Sleeper::Woken::Due);
  EXPECT_EQ(Sleep.SleepUntil(Clock::time_point{}), Sleeper::Woken::Due);

  // A poke made before the sleep is not lost, and two pokes end one sleep only.
  Sleep.Poke();
  Sleep.Poke();
  const Clock::time_point Far = Clock::now() + std::chrono::seconds(30);
  EXPECT_EQ(Sleep.SleepUntil(Far), Sleeper::Woken::Poked);
  EXPECT_LT(Clock::now(), Far);
  EXPECT_EQ(Sleep.SleepUntil(Clock::now() + std::chrono::milliseconds(5)), Sleeper::Woken::Due);

  // Another thread's poke ends a sleep with no instant, whichever comes first.
  std::thread Poker([&Sleep] { Sleep.Poke(); });
  Sleep.SleepUntilPoked();
  Poker.join();
  // A sleep cut short by a poke leaves nothing of its instant to end the next one early.
  Sleep.Poke();
  EXPECT_EQ(Sleep.SleepUntil(Clock::now() + std::chrono::milliseconds(1)), Sleeper::Woken::Poked);
  const Clock::time_point Later = Clock::now() + std::chrono::milliseconds(30);
  EXPECT_EQ(Sleep.SleepUntil(Later), Sleeper::Woken::Due);
  EXPECT_GE(Clock::now(), Later);
}

INSTANTIATE_TEST_SUITE_P(Means, SleeperTest, ::testing::Values(Sleeper::Means::Best, Sleeper::Means::Portable),
                         [](const auto& info) {
                           return std::string(info.param == Sleeper::Means::Best ? "Best" : "Portable");
                         });

}  // namespace
}  // namespace quenlith::testing
