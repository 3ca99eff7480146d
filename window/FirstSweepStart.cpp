#include "FirstSweepStart.h"

namespace quenlith {

FirstSweepStart::Steps FirstSweepStart::Painted(bool settled, bool managed) {
  if (Current != Phase::Unpainted) return {};
  if (settled) {
    Current = Phase::Running;
    return {.StartTicks = true};
  }
  Current = Phase::AwaitingMaximise;
  // The limit stays armed without a manager too: the available area may be the normal size.
  return {.ArmTimeLimit = true, .FillAvailableArea = !managed};
}

FirstSweepStart::Steps FirstSweepStart::Resized(bool settled) {
  switch (Current) {
    case Phase::AwaitingMaximise:
      if (!settled) return {};
      Current = Phase::Running;
      return {.StartTicks = true, .StopTimeLimit = true};
    case Phase::Provisional:
      // A manager that maximised after the limit: the first sweep is laid out again, once.
      Current = Phase::Running;
      return {.RestartSweep = true};
    case Phase::Unpainted:
    case Phase::Running:
      return {};
  }
  return {};
}

FirstSweepStart::Steps FirstSweepStart::TimeLimitReached() {
  if (Current != Phase::AwaitingMaximise) return {};
  Current = Phase::Provisional;
  return {.StartTicks = true};
}

FirstSweepStart::Steps FirstSweepStart::FirstSweepEnded() {
  if (Current == Phase::Provisional) Current = Phase::Running;
  return {};
}

}  // namespace quenlith
