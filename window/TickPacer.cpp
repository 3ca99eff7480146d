#include "TickPacer.h"

#include <algorithm>
#include <utility>

namespace quenlith {

namespace {
// The lead starts here and then follows the wake-ups: the median of the recent ones, so half
// the ticks start on the instant and the median gap is the period, while the spin stays short.
// A later tick never makes up for a late one, so the late half costs some rate. The README's
// benchmark notes give the rate and the cost of each choice of lead as measured.
constexpr std::chrono::microseconds FirstLead{200};
constexpr std::chrono::microseconds LeastLead{10};
constexpr std::chrono::microseconds MostLead{1000};
constexpr std::size_t LeadQuantile = 5;  // tenths

}  // namespace

TickPacer::TickPacer(std::function<void()> tick, QObject* parent)
    : QObject(parent), Tick(std::move(tick)), Timer([this] {
        if (Timer.Fine()) Learn(Clock::now() - TimerAt);
        Wake();
      }),
      Early(FirstLead) {
  SoonTimer.setSingleShot(true);
  SoonTimer.setInterval(0);
  connect(&SoonTimer, &QTimer::timeout, this, [this] { Wake(); });
}

void TickPacer::WakeAt(Clock::time_point due) {
  Stop();
  Due = due;
  Armed = true;
  // Already due (a tick that overran its share, or fast time): after the waiting events.
  if (Clock::now() >= due) {
    SoonTimer.start();
    return;
  }
  TimerAt = due - Early;
  Timer.Start(TimerAt);
}

void TickPacer::WakeSoon() { WakeAt(Clock::time_point{}); }

void TickPacer::Stop() {
  Armed = false;
  SoonTimer.stop();
  Timer.Stop();
}

void TickPacer::Wake() {
  if (!Armed) return;
  if (Due - Clock::now() > Early) {
    WakeAt(Due);  // woke far too early (the millisecond stand-in): sleep again
    return;
  }
  while (Clock::now() < Due) {
  }
  Armed = false;
  Tick();
}

void TickPacer::Learn(Clock::duration lateness) {
  Recent[Seen++ % Window] = std::max(lateness, Clock::duration::zero());
  if (Seen % Window != 0) return;
  std::array<Clock::duration, Window> Sorted = Recent;
  const auto At = Sorted.begin() + static_cast<std::ptrdiff_t>(Window * LeadQuantile / 10);
  std::nth_element(Sorted.begin(), At, Sorted.end());
  Early = std::clamp<Clock::duration>(*At, LeastLead, MostLead);
}

}  // namespace quenlith
