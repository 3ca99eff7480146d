// When the first tick may run, as a sequence of the window's events and the steps taken.
#include "FirstSweepStart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quenlith {
namespace {

using Phase = FirstSweepStart::Phase;
using Steps = FirstSweepStart::Steps;

// The suffix sets the flags Feed passes: Settled makes the first one true, and only
// PaintedUnmanaged makes Painted's second one false.
enum class Event { PaintedSettled, PaintedUnsettled, PaintedUnmanaged, ResizedSettled, ResizedUnsettled, TimeLimit, SweepEnded };

// Turns one table event into one call on the machine and hands back the steps it asks for, so the
// sequences can stay plain data.
Steps Feed(FirstSweepStart& start, Event event) {
  switch (event) {
    case Event::PaintedSettled: return start.Painted(true, true);
    case Event::PaintedUnsettled: return start.Painted(false, true);
    case Event::PaintedUnmanaged: return start.Painted(false, false);
    case Event::ResizedSettled: return start.Resized(true);
    case Event::ResizedUnsettled: return start.Resized(false);
    case Event::TimeLimit: return start.TimeLimitReached();
    case Event::SweepEnded: return start.FirstSweepEnded();
  }
  // Every enumerator returns above; this only gives a value outside them a defined result.
  return {};
}

// Out is compared whole, so a step the machine takes but the row leaves out fails the test too.
struct Step {
  Event In;
  Steps Out;
  Phase After;
};

struct Case {
  const char* Name;
  std::vector<Step> Sequence;
};

constexpr Steps None{};
// No StopTimeLimit here: on a settled first paint no limit was armed, and after TimeLimit it has
// already run out. A settled resize that ends AwaitingMaximise expects both.
constexpr Steps Start{.StartTicks = true};
constexpr Steps Wait{.ArmTimeLimit = true};

// Each sequence starts from a new machine and its phases build on one another, so the order of
// events matters. A settled resize in Provisional expects RestartSweep; once SweepEnded has led to
// Running, the same resize expects nothing.
const Case Cases[] = {
    {"maximised before the first paint",
     {{Event::ResizedSettled, None, Phase::Unpainted}, {Event::PaintedSettled, Start, Phase::Running}}},
    {"maximised after the first paint",
     {{Event::PaintedUnsettled, Wait, Phase::AwaitingMaximise},
      {Event::ResizedSettled, {.StartTicks = true, .StopTimeLimit = true}, Phase::Running},
      // Later resizes are the operator's: the running sweep carries on.
      {Event::ResizedSettled, None, Phase::Running},
      {Event::TimeLimit, None, Phase::Running}}},
    {"a resize back to the normal size is not the maximise",
     {{Event::PaintedUnsettled, Wait, Phase::AwaitingMaximise},
      {Event::ResizedUnsettled, None, Phase::AwaitingMaximise},
      {Event::ResizedSettled, {.StartTicks = true, .StopTimeLimit = true}, Phase::Running}}},
    {"no window manager: the window takes the available area itself",
     {{Event::PaintedUnmanaged, {.ArmTimeLimit = true, .FillAvailableArea = true}, Phase::AwaitingMaximise},
      {Event::ResizedSettled, {.StartTicks = true, .StopTimeLimit = true}, Phase::Running}}},
    {"a manager that maximises late restarts the first sweep once",
     {{Event::PaintedUnsettled, Wait, Phase::AwaitingMaximise},
      {Event::TimeLimit, Start, Phase::Provisional},
      {Event::ResizedSettled, {.RestartSweep = true}, Phase::Running},
      {Event::ResizedSettled, None, Phase::Running}}},
    {"after the first sweep a late maximise restarts nothing",
     {{Event::PaintedUnsettled, Wait, Phase::AwaitingMaximise},
      {Event::TimeLimit, Start, Phase::Provisional},
      {Event::SweepEnded, None, Phase::Running},
      {Event::ResizedSettled, None, Phase::Running}}},
    {"only the first paint counts",
     {{Event::PaintedSettled, Start, Phase::Running}, {Event::PaintedUnsettled, None, Phase::Running}}},
};

TEST(FirstSweepStart, FollowsTheWindowsEvents) {
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    FirstSweepStart Machine;
    // Before any event, no ticks may run.
    EXPECT_FALSE(Machine.Ticking());
    for (std::size_t i = 0; i < C.Sequence.size(); ++i) {
      SCOPED_TRACE("event " + std::to_string(i + 1));
      const Step& S = C.Sequence[i];
      // Feed changes the machine, so it runs once per event and before the phase is read.
      EXPECT_EQ(Feed(Machine, S.In), S.Out);
      EXPECT_EQ(Machine.Now(), S.After);
      // Provisional counts as ticking: the time limit started the sweep without the maximise.
      EXPECT_EQ(Machine.Ticking(), S.After == Phase::Running || S.After == Phase::Provisional);
    }
  }
}

}  // namespace
}  // namespace quenlith
