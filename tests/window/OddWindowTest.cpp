// Odd window sizes while the simulation runs: nothing crashes, ticking goes on, and every
// sweep still ends.
#include <QSlider>
#include <atomic>

#include "WindowFixture.h"

namespace quenlith::testing {
namespace {

TEST_F(WindowTest, EverySweepEndsThroughOddSizesResizedInMidSweep) {
  ShowAndTick();
  std::atomic<long> SweepEnds{0};
  // A tick that leaves the count at 0 has ended a sweep and reset the next.
  Window->SetTickObserver([&](TFQuenlith::Clock::time_point, const Simulation& sim, const RasterCanvas&) {
    if (sim.Display.TickCount == 0) ++SweepEnds;
  });
  Window->Button1Click();  // fast time: a sweep is at most 32767 ticks, well under a second
  const QSize Sizes[] = {{1, 1}, {3, 2}, {1, 900}, {900, 1}, {33000, 20}, {20, 2000}, {ClientW, ClientH}};
  for (const QSize& Size : Sizes) {
    SCOPED_TRACE(::testing::Message() << Size.width() << "x" << Size.height());
    Window->resize(Size);
    const QSize Held = PictureSize(Size).boundedTo(QSize(RasterCanvas::LargestSide, RasterCanvas::LargestSide));
    ASSERT_TRUE(WaitUntil([&] { return Window->DrawnPicture().size() == Held; }));
    // The sweep under way ends at the new width; the next one runs wholly at it and ends too.
    const long Before = SweepEnds;
    ASSERT_TRUE(WaitUntil([&] { return SweepEnds - Before >= 2; }, 60000));
    // A slider moved at this size draws its label and band without fault.
    QTest::keyClick(Window->SliderControl(Slider::SetPos), Qt::Key_Right);
  }
  Window->SetTickObserver(nullptr);
  EXPECT_EQ(Window->Stats().TicksReentered, 0);
}

TEST_F(WindowTest, SweepStartedNarrowTakesTheScaleOfTheWidenedWindow) {
  ShowAndTick();
  Window->Button1Click();
  // A sweep reset at the normal width scales the chart to 34 ticks a column.
  Window->resize(NormalSize);
  ASSERT_TRUE(WaitUntil([this] { return Window->Snapshot().Display.TicksPerPixel == 34; }, 20000));
  // Widened in mid-sweep, it is drawn again at the new width, 16 ticks a column: 1280 x 34 ticks
  // would be beyond what the sweep's count reaches.
  Window->resize(1280, 900);
  EXPECT_TRUE(WaitUntil([this] { return Window->Snapshot().Display.TicksPerPixel == 16; }, 30000));
}

TEST_F(WindowTest, ASmallerWindowShowsPartOfAPictureLaidOutForTheNormalSize) {
  ShowAndTick();
  Window->resize(300, 200);
  ASSERT_TRUE(WaitUntil([this] { return CanvasSize() == NormalSize; }));
  // The chart's zero line stays below the controls, at the normal size's row.
  EXPECT_TRUE(WaitUntil([this] { return Window->Snapshot().Display.ChartBaseY == NormalSize.height() - 140; }));
}

TEST_F(WindowTest, MinimisedAndRestoredWindowKeepsTicking) {
  ShowAndTick();
  Window->showMinimized();
  const long Before = Window->Stats().Ticks;
  EXPECT_TRUE(WaitUntil([&] { return Window->Stats().Ticks - Before >= 20; }));
  Window->showNormal();
  const long Restored = Window->Stats().Ticks;
  EXPECT_TRUE(WaitUntil([&] { return Window->Stats().Ticks - Restored >= 20; }));
}

}  // namespace
}  // namespace quenlith::testing
