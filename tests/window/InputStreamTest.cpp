// A long seeded stream of random operator input against the running window: keys, wheel
// steps, track clicks and drags on the sliders, button presses, resizes from 1 x 1 to beyond
// the picture's largest side, minimise and restore, hide and show, with ticks in both modes
// running between them. The faults found so far were found by trying the program by hand; this
// does the same, a hundred thousand times over.
//
// Replay a failing run with QUENLITH_STREAM_SEED=<seed> (printed at the start and in every
// failure). The inputs follow from the seed alone; which ticks fall between them follows the
// clock, so a replay takes the same inputs but not always the same interleaving.
#include <malloc.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPixmapCache>
#include <QPushButton>
#include <QSlider>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENLITH_STREAM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QUENLITH_STREAM_ASAN)
#define QUENLITH_STREAM_ASAN 1
#endif
#ifdef QUENLITH_STREAM_ASAN
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC ships no header for it; its runtime exports it all the same.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

#include "Geometry.h"
#include "ParameterLabels.h"
#include "SliderGeometry.h"
#include "WindowFixture.h"

namespace quenlith::testing {
namespace {

using Clock = std::chrono::steady_clock;
using detail::LongestSweep;
using detail::ParameterLabels;

constexpr std::uint64_t DefaultSeed = 20240611;
// Operator inputs the stream sends from its own loop; the live inputs during waits come on top.
// Under ThreadSanitizer, whose every access is checked, a quarter: some seven minutes a run
// otherwise, and still hundreds of sweeps in both modes.
#if defined(__SANITIZE_THREAD__)
constexpr long StreamInputs = 25'000;
#else
constexpr long StreamInputs = 100'000;
#endif
// Steps before the first heap measurement: every kind of input, a sweep in fast time and a
// near-cap picture have happened by then, so what Qt allocates once is already in place.
constexpr long WarmUpSteps = 15'000;
const QSize MeasureSize(ClientW, ClientH);
// Growth allowed between the two measurements. Seen: -20 to +35 KB with glibc over four seeds,
// 3-50 KB under ASan over three (Qt's own structures settling). A leak of 8 bytes per handler call, over
// the 100,000 or more after the warm-up, comes to 0.9 MB under ASan and 3.6 MB with glibc.
constexpr std::int64_t HeapTolerance = 512 << 10;

// A generous guard against a hang, so that a stuck run reports its seed and step instead of
// being killed by the test runner. Nothing here is a time budget.
constexpr int HangGuardMs = 120'000;

std::uint64_t StreamSeed() {
  const char* Text = std::getenv("QUENLITH_STREAM_SEED");
  if (Text == nullptr || *Text == '\0') return DefaultSeed;
  return std::strtoull(Text, nullptr, 0);
}

// Heap bytes in use: the sanitizer's own count under ASan (it replaces malloc, so mallinfo2
// sees nothing), glibc's otherwise, mapped blocks included since large images are mapped.
// The style's pixmap cache is emptied first: it holds a few hundred kilobytes of rendered
// slider parts that come and go with the controls' states, and would hide a leak that size.
std::int64_t HeapInUse() {
  QPixmapCache::clear();
#ifdef QUENLITH_STREAM_ASAN
  return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 Info = mallinfo2();
  return static_cast<std::int64_t>(Info.uordblks + Info.hblkhd);
#endif
}

enum class Kind {
  Key,
  PostedKey,
  Wheel,
  PostedWheel,
  TrackClick,
  Drag,
  Button,
  Resize,
  NearCapResize,
  Minimise,
  Restore,
  Hide,
  Show,
  Pause,
  FastSweeps,
  NarrowThenWiden,
  LiveKey,
  LiveWheel,
  LiveClick,
};
constexpr std::array<const char*, 19> KindNames{
    "key",         "posted key",        "wheel",    "posted wheel", "track click", "drag", "button",
    "resize",      "near-cap resize",   "minimise", "restore",      "hide",        "show", "pause",
    "fast sweeps", "narrow then widen", "live key", "live wheel",   "live click",
};
constexpr std::size_t KindCount = KindNames.size();
static_assert(KindCount == static_cast<std::size_t>(Kind::LiveClick) + 1, "a name for every kind");

// Operator gestures, as against waits and the scripted runs of whole sweeps.
bool IsInput(Kind kind) { return kind != Kind::Pause && kind != Kind::FastSweeps && kind != Kind::NarrowThenWiden; }

enum class Shown { Normal, Minimised, Hidden };

constexpr std::array<Qt::Key, 8> SliderKeys{Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Up,   Qt::Key_Down,
                                            Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};

// Warnings and worse from Qt while the stream runs: each is something the program did wrong
// or at least something to look at.
struct QtMessages {
  long Count = 0;
  std::vector<std::string> First;
};
QtMessages* Collected = nullptr;

void CollectMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (Collected != nullptr && type != QtDebugMsg && type != QtInfoMsg) {
    ++Collected->Count;
    if (Collected->First.size() < 20) Collected->First.push_back(text.toStdString());
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

// Ticks as the observer sees them, counted from the driver's own tick count so that a call
// covering several ticks is still counted right. A sweep reset leaves TickCount at the number
// of ticks run since it: 0 when it came at the end of the last tick, 1 when the tick began with
// it. Otherwise the count moves on by the ticks run; wrapping past 32767 it shows as -32768,
// which is not taken for a reset.
struct TickLog {
  long RealTime = 0;
  long FastTime = 0;
  long SinceReset = 0;
  long Longest = 0;
  long SweepsEnded = 0;
  long CappedSweeps = 0;
  long Resets = 0;
  long LastTicks = 0;
  std::int16_t Previous = 0;

  void Observe(bool realTime, long ticks, std::int16_t count) {
    const long Run = ticks - LastTicks;
    LastTicks = ticks;
    (realTime ? RealTime : FastTime) += Run;
    const bool MovedOn = count == static_cast<std::int16_t>(Previous + Run);
    if (!MovedOn && count >= 0 && count <= Run) {
      const long Ended = SinceReset + Run - count;
      Longest = std::max(Longest, Ended);
      ++Resets;
      // The first tick's pending reset begins a sweep without ending one.
      if (!(Run == 1 && count == 1)) {
        ++SweepsEnded;
        if (Ended == LongestSweep) ++CappedSweeps;
      }
      SinceReset = count;
    } else {
      SinceReset += Run;
    }
    Longest = std::max(Longest, SinceReset);
    Previous = count;
  }
};

class InputStreamTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Seed = StreamSeed();
    Random.seed(Seed);
    // The live inputs draw from their own sequence: how many come depends on the clock, and
    // the stream's own choices must not.
    LiveRandom.seed(Seed ^ 0x9e3779b97f4a7c15ULL);
    Collected = &Messages;
    qInstallMessageHandler(CollectMessage);
    Live.setInterval(1);
    Live.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Live, &QTimer::timeout, [this] { LiveInput(); });
    Window->SetTickObserver([this, Of = Window.get()](Clock::time_point, const Simulation& sim, const RasterCanvas&) {
      const std::lock_guard<std::mutex> Held(TicksLock);
      Ticks.Observe(sim.RunControl.RealTimeMode, Of->Stats().Ticks, sim.Display.TickCount);
    });
  }

  void TearDown() override {
    Live.stop();
    if (Window) Window->SetTickObserver(nullptr);
    qInstallMessageHandler(nullptr);
    Collected = nullptr;
    WindowTest::TearDown();
  }

  // Seed and step for every failure message.
  std::string Where() const {
    return "seed " + std::to_string(Seed) + " step " + std::to_string(Step) +
           " (replay with QUENLITH_STREAM_SEED=" + std::to_string(Seed) + ")";
  }

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(Random); }
  QSlider* AnySlider(std::mt19937_64& random) {
    const int Index = std::uniform_int_distribution<int>(0, static_cast<int>(ParameterLabels.size()) - 1)(random);
    return Window->SliderControl(ParameterLabels[static_cast<std::size_t>(Index)].Control);
  }
  static QPoint AnyPointIn(const QWidget* widget, std::mt19937_64& random) {
    return QPoint(std::uniform_int_distribution<int>(0, widget->width() - 1)(random),
                  std::uniform_int_distribution<int>(0, widget->height() - 1)(random));
  }

  void Count(Kind kind) { ++Counts[static_cast<std::size_t>(kind)]; }

  // ---- The operator's gestures

  // A key on a slider that has the focus; now and then the operator moves the focus first.
  void Key() {
    if (Focused == nullptr || Chance(0.2)) {
      Focused = AnySlider(Random);
      Focused->setFocus(Qt::OtherFocusReason);
    }
    const Qt::Key Pressed = SliderKeys[static_cast<std::size_t>(Uniform(0, static_cast<int>(SliderKeys.size()) - 1))];
    const long Before = Window->Stats().HandlerCalls;
    QTest::keyClick(Focused, Pressed);
    // Every key a slider takes is one scroll action, so one handler call, even at an end.
    if (Window->Stats().HandlerCalls - Before != 1) {
      ADD_FAILURE() << "key " << Pressed << " on " << Focused->objectName().toStdString() << " ran "
                    << Window->Stats().HandlerCalls - Before << " handlers; " << Where();
    }
  }

  // Keys queued as the window system queues them, handled when the event loop next runs.
  void PostedKeys() {
    QSlider* Track = AnySlider(Random);
    for (int i = Uniform(1, 6); i > 0; --i) {
      const Qt::Key Pressed = SliderKeys[static_cast<std::size_t>(Uniform(0, static_cast<int>(SliderKeys.size()) - 1))];
      QCoreApplication::postEvent(Track, new QKeyEvent(QEvent::KeyPress, Pressed, Qt::NoModifier));
      QCoreApplication::postEvent(Track, new QKeyEvent(QEvent::KeyRelease, Pressed, Qt::NoModifier));
    }
  }

  QWheelEvent* WheelOn(QSlider* track, std::mt19937_64& random) {
    const QPointF At(AnyPointIn(track, random));
    // Whole notches mostly, sometimes the part-notches of a fine wheel or a touchpad.
    static constexpr std::array<int, 8> Deltas{120, -120, 240, -240, 40, -40, 15, -360};
    const int Delta = Deltas[std::uniform_int_distribution<std::size_t>(0, Deltas.size() - 1)(random)];
    const bool Horizontal = std::bernoulli_distribution(0.1)(random);
    const int Pick = std::uniform_int_distribution<int>(0, 19)(random);
    const Qt::KeyboardModifier Modifier = Pick == 0   ? Qt::ControlModifier
                                          : Pick == 1 ? Qt::ShiftModifier
                                                      : Qt::NoModifier;
    return new QWheelEvent(At, track->mapToGlobal(At), QPoint(), Horizontal ? QPoint(Delta, 0) : QPoint(0, Delta),
                           Qt::NoButton, Modifier, Qt::NoScrollPhase, false);
  }

  // Sent to the slider under the pointer, which need not have the focus.
  void Wheel() {
    QSlider* Track = AnySlider(Random);
    std::unique_ptr<QWheelEvent> Event(WheelOn(Track, Random));
    QApplication::sendEvent(Track, Event.get());
  }

  void PostedWheel() {
    QSlider* Track = AnySlider(Random);
    for (int i = Uniform(1, 4); i > 0; --i) QCoreApplication::postEvent(Track, WheelOn(Track, Random));
  }

  // A press and release at one point: on the groove a page step, on the thumb nothing but the
  // release, with the middle button a jump to the point.
  void TrackClick() {
    QSlider* Track = AnySlider(Random);
    const Qt::MouseButton Button = Chance(0.8) ? Qt::LeftButton : Qt::MiddleButton;
    QTest::mouseClick(Track, Button, Qt::NoModifier, AnyPointIn(Track, Random));
  }

  // A press, on the thumb mostly, moves to random points (past the ends too), now and then a
  // short hold with the event loop running (ticks, and the groove's auto-repeat), a release.
  void Drag() {
    QSlider* Track = AnySlider(Random);
    const QPoint Start = Chance(0.7) ? ThumbCentre(Track) : AnyPointIn(Track, Random);
    QTest::mousePress(Track, Qt::LeftButton, Qt::NoModifier, Start);
    QPoint At = Start;
    for (int i = Uniform(1, 6); i > 0; --i) {
      At = QPoint(Uniform(-60, Track->width() + 60), Start.y() + Uniform(-15, 15));
      QTest::mouseMove(Track, At);
      if (Chance(0.03)) Pump(Uniform(1, 2));
    }
    QTest::mouseRelease(Track, Qt::LeftButton, Qt::NoModifier, At);
  }

  void ClickButton() {
    QPushButton* Button = Window->Button1();
    const bool Before = Window->Snapshot().RunControl.RealTimeMode;
    QTest::mouseClick(Button, Qt::LeftButton, Qt::NoModifier, AnyPointIn(Button, Random));
    Count(Kind::Button);
    if (Window->Snapshot().RunControl.RealTimeMode == Before)
      ADD_FAILURE() << "the button did not switch the mode; " << Where();
    const QString Expected = Window->Snapshot().RunControl.RealTimeMode ? QStringLiteral("Change to Fast Time")
                                                                        : QStringLiteral("Change to Real Time");
    if (Button->text() != Expected) ADD_FAILURE() << "caption " << Button->text().toStdString() << "; " << Where();
  }

  // ---- The window

  QSize AnySize() {
    const int Band = Uniform(0, 99);
    if (Band < 30) return QSize(Uniform(1, 400), Uniform(1, 400));
    if (Band < 75) return QSize(Uniform(400, 2000), Uniform(300, 1500));
    if (Band < 90) return QSize(Uniform(2000, 6000), Uniform(1000, 4000));
    return Chance(0.5) ? QSize(Uniform(1, 40), Uniform(400, 3000)) : QSize(Uniform(400, 3000), Uniform(1, 40));
  }

  // Past the picture's largest side on one side; both at once would cost a gigabyte or more.
  QSize NearCapSize() {
    const int Long = Uniform(RasterCanvas::LargestSide - 400, RasterCanvas::LargestSide + 3000);
    const int Short = Uniform(200, 900);
    return Chance(0.5) ? QSize(Long, Short) : QSize(Short, Long);
  }

  void Resize(QSize size) { Window->resize(size); }

  void Minimise() {
    Window->showMinimized();
    State = Shown::Minimised;
  }
  void Restore() {
    Window->showNormal();
    State = Shown::Normal;
  }
  void Hide() {
    Window->hide();
    State = Shown::Hidden;
  }
  void Show() {
    Window->show();
    State = Shown::Normal;
  }

  // Back on screen at `size`, the picture following it, the screen caught up.
  void Settle(QSize size) {
    if (State == Shown::Minimised) Restore();
    if (State == Shown::Hidden) Show();
    Resize(size);
    const QSize Held = PictureSize(size).boundedTo(QSize(RasterCanvas::LargestSide, RasterCanvas::LargestSide));
    QSize Drawn;
    if (!WaitUntil([&] { return Window->size() == size && (Drawn = Window->DrawnPicture().size()) == Held; },
                   HangGuardMs)) {
      ADD_FAILURE() << "picture " << Drawn.width() << "x" << Drawn.height() << " for a window of " << size.width()
                    << "x" << size.height() << "; " << Where();
    }
    Pump(40);
  }

  // ---- Waits, with the operator still at the controls

  // The event loop runs as it would while the operator pauses; live inputs keep coming from
  // the event loop itself, as real input does, so they land between ticks or not at all.
  bool WaitWithLiveInput(const std::function<bool()>& done, int milliseconds) {
    if (State == Shown::Normal) Live.start();
    const bool Held = WaitUntil(done, milliseconds);
    Live.stop();
    return Held;
  }

  void LiveInput() {
    QSlider* Track = AnySlider(LiveRandom);
    const int Which = std::uniform_int_distribution<int>(0, 9)(LiveRandom);
    if (Which < 5) {
      QTest::keyClick(Track,
                      SliderKeys[std::uniform_int_distribution<std::size_t>(0, SliderKeys.size() - 1)(LiveRandom)]);
      Count(Kind::LiveKey);
    } else if (Which < 8) {
      std::unique_ptr<QWheelEvent> Event(WheelOn(Track, LiveRandom));
      QApplication::sendEvent(Track, Event.get());
      Count(Kind::LiveWheel);
    } else {
      QTest::mouseClick(Track, Qt::LeftButton, Qt::NoModifier, AnyPointIn(Track, LiveRandom));
      Count(Kind::LiveClick);
    }
  }

  void Pause() {
    WaitWithLiveInput([] { return false; }, Uniform(1, 3));
  }

  void EnsureFastTime() {
    if (Window->Snapshot().RunControl.RealTimeMode) ClickButton();
  }

  // A sweep never lasts longer than the tick count reaches, so one that has is reported at once.
  bool SweepOverran() const { return Seen().SinceReset > LongestSweep; }

  // Runs in fast time until `sweeps` more sweeps have ended.
  // The heap with the window at the measured size, after two sweeps there in fast time with no
  // input: the record then holds two sweeps of that width, whatever ran before.
  std::int64_t SteadyHeap() {
    Settle(MeasureSize);
    EnsureFastTime();
    const long Target = Seen().SweepsEnded + 2;
    WaitUntil([&] { return Seen().SweepsEnded >= Target || SweepOverran(); }, HangGuardMs);
    return HeapInUse();
  }

  void RunSweeps(long sweeps) {
    const long Target = Seen().SweepsEnded + sweeps;
    const bool Ended = WaitWithLiveInput([&] { return Seen().SweepsEnded >= Target || SweepOverran(); }, HangGuardMs);
    if (!Ended) {
      ADD_FAILURE() << "no sweep ended within " << HangGuardMs / 1000 << " s (" << Seen().SinceReset
                    << " ticks since the last reset); " << Where();
    }
  }

  void FastSweeps() {
    EnsureFastTime();
    if (State != Shown::Normal || Chance(0.6)) Settle(QSize(Uniform(600, 1400), Uniform(450, 1000)));
    RunSweeps(Uniform(1, 2));
  }

  // A sweep reset at a narrow width scales the chart to many ticks a column; widened then,
  // the sweep is longer than the tick count reaches and must end at its largest value.
  void NarrowThenWiden() {
    EnsureFastTime();
    Settle(QSize(Uniform(1, 300), Uniform(1, 900)));
    RunSweeps(1);
    Settle(QSize(Uniform(600, 3000), Uniform(300, 1500)));
    RunSweeps(1);
  }

  // ---- The stream

  Kind Next() {
    if (State != Shown::Normal) {
      // Nothing on screen to press: the operator brings the window back, resizes it or waits.
      static const std::vector<double> Weights{50, 10, 40};
      const int Choice = std::discrete_distribution<int>(Weights.begin(), Weights.end())(Random);
      if (Choice == 0) return State == Shown::Minimised ? Kind::Restore : Kind::Show;
      return Choice == 1 ? Kind::Resize : Kind::Pause;
    }
    static const std::vector<std::pair<Kind, double>> Table{
        {Kind::Key, 380},
        {Kind::PostedKey, 30},
        {Kind::Wheel, 200},
        {Kind::PostedWheel, 20},
        {Kind::TrackClick, 110},
        {Kind::Drag, 80},
        {Kind::Button, 25},
        {Kind::Resize, 8},
        {Kind::Minimise, 3},
        {Kind::Hide, 3},
        {Kind::Pause, 6},
        {Kind::FastSweeps, 0.25},
        {Kind::NarrowThenWiden, 0.06},
    };
    static const std::vector<double> Weights = [] {
      std::vector<double> w;
      for (const auto& Entry : Table) w.push_back(Entry.second);
      return w;
    }();
    return Table[static_cast<std::size_t>(std::discrete_distribution<int>(Weights.begin(), Weights.end())(Random))]
        .first;
  }

  void Do(Kind kind) {
    switch (kind) {
      case Kind::Key:
        Key();
        break;
      case Kind::PostedKey:
        PostedKeys();
        break;
      case Kind::Wheel:
        Wheel();
        break;
      case Kind::PostedWheel:
        PostedWheel();
        break;
      case Kind::TrackClick:
        TrackClick();
        break;
      case Kind::Drag:
        Drag();
        break;
      case Kind::Button:
        ClickButton();
        return;  // counts itself
      case Kind::Resize:
        Resize(AnySize());
        break;
      case Kind::NearCapResize:
        Resize(NearCapSize());
        break;
      case Kind::Minimise:
        Minimise();
        break;
      case Kind::Restore:
        Restore();
        break;
      case Kind::Hide:
        Hide();
        break;
      case Kind::Show:
        Show();
        break;
      case Kind::Pause:
        Pause();
        break;
      case Kind::FastSweeps:
        FastSweeps();
        break;
      case Kind::NarrowThenWiden:
        NarrowThenWiden();
        break;
      default:
        break;
    }
    Count(kind);
  }

  // Between inputs every parameter is its slider's derivation: the handlers derive it at each
  // scroll action and the sweep reset from the same positions. A lost or miswired notification
  // shows here at the step it happens.
  ::testing::AssertionResult ParametersFollowSliders() const {
    const ControlPanel& Panel = Window->Panel();
    for (const detail::ParameterLabel& p : ParameterLabels) {
      const double Expected = p.Derive(Panel.Position(p.Control), Panel.Max(p.Control));
      if (Window->Snapshot().Model.*p.Parameter != Expected) {
        return ::testing::AssertionFailure()
               << p.ResetText << Window->Snapshot().Model.*p.Parameter << " but its slider at "
               << Panel.Position(p.Control) << " of " << Panel.Max(p.Control) << " gives " << Expected;
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::uint64_t Seed = 0;
  std::mt19937_64 Random;
  std::mt19937_64 LiveRandom;
  long Step = 0;
  std::array<long, KindCount> Counts{};
  // Written by the observer on the tick thread.
  mutable std::mutex TicksLock;
  TickLog Ticks;
  TickLog Seen() const {
    const std::lock_guard<std::mutex> Held(TicksLock);
    return Ticks;
  }
  QtMessages Messages;
  QTimer Live;
  QSlider* Focused = nullptr;
  Shown State = Shown::Normal;
};

TEST_F(InputStreamTest, RandomOperatorInputWithTicksInBothModes) {
  std::printf("input stream seed %" PRIu64 " (set QUENLITH_STREAM_SEED to replay another)\n", Seed);
  SCOPED_TRACE(::testing::Message() << "seed " << Seed);
  ShowAndTick();
  const Clock::time_point Begin = Clock::now();

  // Once in the warm-up and once after it: memory a huge picture takes must come back.
  const std::array<long, 2> NearCapSteps{Uniform(WarmUpSteps / 3, WarmUpSteps - 1000),
                                         Uniform(WarmUpSteps + 1000, StreamInputs / 2)};
  std::int64_t HeapAfterWarmUp = 0;
  long SentInputs = 0;

  // One fault is enough to replay: the stream stops there, and the checks below still report.
  for (Step = 0; SentInputs < StreamInputs && !HasFailure(); ++Step) {
    if (Step == WarmUpSteps) HeapAfterWarmUp = SteadyHeap();
    const Kind k = (Step == NearCapSteps[0] || Step == NearCapSteps[1]) ? Kind::NearCapResize : Next();
    Do(k);
    if (IsInput(k)) ++SentInputs;
    // The event loop runs once: posted input, repaints and the ticks due. In fast time a pass
    // runs ticks for a while, and input that comes meanwhile waits for the next pass, so there
    // the operator's inputs come a few to a pass.
    if (Window->Snapshot().RunControl.RealTimeMode || Chance(0.12)) QCoreApplication::processEvents();

    const char* After = KindNames[static_cast<std::size_t>(k)];
    if (Window->Stats().HandlersInsideTick > 0)
      ADD_FAILURE() << "a handler ran inside a tick, by a " << After << "; " << Where();
    if (Window->Stats().TicksReentered > 0) ADD_FAILURE() << "a tick was re-entered, by a " << After << "; " << Where();
    if (SweepOverran())
      ADD_FAILURE() << "a sweep ran " << Seen().SinceReset << " ticks, by a " << After << "; " << Where();
    const ::testing::AssertionResult Follow = ParametersFollowSliders();
    if (!Follow) ADD_FAILURE() << Follow.message() << " after a " << After << "; " << Where();
  }
  const long Steps = Step;

  // Back to a normal window in fast time; at the next sweep reset every parameter must be its
  // slider's derivation once more.
  const long ResetsBefore = Seen().Resets;
  const std::int64_t HeapAtEnd = SteadyHeap();
  const bool ResetAfterStream = Seen().Resets > ResetsBefore;
  const double Seconds = std::chrono::duration<double>(Clock::now() - Begin).count();

  const DriverStats& Stats = Window->Stats();
  std::printf("%ld steps, %ld stream inputs, %.1f s\n", Steps, SentInputs, Seconds);
  for (std::size_t i = 0; i < KindCount; ++i) std::printf("  %-18s %ld\n", KindNames[i], Counts[i]);
  std::printf("ticks: %ld real time, %ld fast time; %ld handler calls\n", Seen().RealTime, Seen().FastTime,
              Stats.HandlerCalls);
  std::printf("sweeps ended: %ld (%ld at the largest count), longest %ld ticks; resets %ld\n", Seen().SweepsEnded,
              Seen().CappedSweeps, Seen().Longest, Seen().Resets);
  if (Steps > WarmUpSteps) {
    std::printf("heap at %dx%d: %" PRId64 " after warm-up, %" PRId64 " at the end, growth %" PRId64 " bytes\n",
                MeasureSize.width(), MeasureSize.height(), HeapAfterWarmUp, HeapAtEnd, HeapAtEnd - HeapAfterWarmUp);
  }
  std::printf("Qt warnings: %ld\n", Messages.Count);
  for (const std::string& Text : Messages.First) std::printf("  %s\n", Text.c_str());

  EXPECT_EQ(Stats.HandlersInsideTick, 0);
  EXPECT_EQ(Stats.TicksReentered, 0);

  EXPECT_LE(Seen().Longest, LongestSweep);
  EXPECT_TRUE(ResetAfterStream) << "no sweep reset after the stream; " << Where();
  if (ResetAfterStream) {
    const ControlPanel& Panel = Window->Panel();
    for (const detail::ParameterLabel& p : ParameterLabels) {
      EXPECT_EQ(Window->Snapshot().Model.*p.Parameter, p.Derive(Panel.Position(p.Control), Panel.Max(p.Control)))
          << p.ResetText << "slider at " << Panel.Position(p.Control) << " of " << Panel.Max(p.Control);
    }
  }
  EXPECT_EQ(Messages.Count, 0);

  // A stream cut short by a fault has reported it; what it covered is then beside the point.
  if (SentInputs < StreamInputs) return;
  // The inputs reached the handlers.
  EXPECT_GT(Stats.HandlerCalls, StreamInputs / 2);
  // Enough of both modes, and whole sweeps, for the checks above to mean something.
  EXPECT_GE(Seen().RealTime, 1000);
  EXPECT_GE(Seen().FastTime, 200'000);
  EXPECT_GE(Seen().SweepsEnded, 10);
  // A sweep widened in mid-way is drawn again at the new width's scale: none runs to the
  // largest count, not even after a narrow-then-widen.
  EXPECT_GT(Counts[static_cast<std::size_t>(Kind::NarrowThenWiden)], 0);
  EXPECT_EQ(Seen().CappedSweeps, 0);

  EXPECT_LT(HeapAtEnd - HeapAfterWarmUp, HeapTolerance);
}

}  // namespace
}  // namespace quenlith::testing
