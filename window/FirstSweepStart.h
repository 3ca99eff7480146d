#pragma once
// When the first tick may run: not before the window's first paint, and, for a window that
// asked to be maximised, not before the window manager's maximise, so that the first sweep is
// laid out over the whole maximised window rather than its 588 x 458 normal corner.
//
//   Unpainted ---first paint, settled-------------------------------> Running
//       |        (maximised already, or nothing asked for)
//       +-----first paint, not settled--> AwaitingMaximise --settled--> Running
//                (with no window manager:         |
//                 fill the screen ourselves)      +--time limit--> Provisional
//   Provisional --resized--> Running, the first sweep restarted at the new size
//   Provisional --first sweep ended--> Running
//
// "Settled" is a size other than the normal one: a maximised or tiled window is never exactly
// that size. The maximise itself is always the window manager's, asked for before the window
// is mapped; a geometry of our own would override it, and some managers would then drop the
// maximised state and leave the frame off the screen. Only where no manager runs at all does
// the window take the screen's available area itself.
//
// Plain logic, no Qt: the window feeds it events and carries out the steps it returns.

namespace quenlith {

class FirstSweepStart {
 public:
  enum class Phase { Unpainted, AwaitingMaximise, Provisional, Running };

  // What the window does after an event; several can be due at once.
  struct Steps {
    bool StartTicks = false;         // the first tick may run now
    bool ArmTimeLimit = false;       // start the wait for the maximise
    bool StopTimeLimit = false;      // the wait is over
    bool FillAvailableArea = false;  // no manager will maximise: take the available area
    bool RestartSweep = false;       // the first sweep starts again, at the new size
    bool operator==(const Steps&) const = default;
  };

  // `settled`: the window did not ask to be maximised, or has a size other than its normal one.
  // `managed`: a window manager runs (or may run: what cannot be told counts as managed).
  Steps Painted(bool settled, bool managed);
  // The client size changed; `settled` as above, at the new size.
  Steps Resized(bool settled);
  Steps TimeLimitReached();
  Steps FirstSweepEnded();

  Phase Now() const { return Current; }
  bool Ticking() const { return Current == Phase::Provisional || Current == Phase::Running; }

 private:
  Phase Current = Phase::Unpainted;
};

}  // namespace quenlith
