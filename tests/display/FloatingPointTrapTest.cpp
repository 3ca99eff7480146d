// Whole sweeps with the floating-point traps on, at every corner of the sliders' ranges: a
// division by zero, an invalid operation or an overflow anywhere in the model or the display
// raises SIGFPE and ends the test there, with the corner it was running printed first.
#include <gtest/gtest.h>

#include <fenv.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "DisplayTest.h"
#include "NullCanvas.h"

namespace quenlith::testing {
namespace {

// The eight sliders; bit i of a corner puts Sliders[i] at its maximum, else at its minimum.
constexpr std::array<Slider, 8> Sliders{Slider::pgain,  Slider::Vgain,        Slider::Cmass,       Slider::SetPos,
                                        Slider::AGain,  Slider::SetAcLimGain, Slider::SetAccelRef, Slider::InitSpeed};
constexpr int Corners = 1 << Sliders.size();

struct Size {
  int Width, Height;
};
// The window's test size, then a one-pixel client area: the widest and the narrowest scale.
constexpr Size Sizes[] = {{800, 600}, {1, 1}};

// What runs now, read by the SIGFPE handler: the trap ends the process before any assertion
// could report it.
volatile sig_atomic_t RunningCorner = -1;
volatile sig_atomic_t RunningSize = 0;
volatile sig_atomic_t RunningPhase = 0;
// The display record of the sweep running, for the report's tick.
const DisplayState* volatile RunningDisplay = nullptr;
constexpr const char* Phases[] = {"SweepReset", "SimulationStep", "PlotTick"};
struct sigaction PreviousAction;

void Write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void WriteNumber(long n) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  const bool negative = n < 0;
  unsigned long u = negative ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (negative) *--p = '-';
  Write(std::string_view(p, static_cast<std::size_t>(end - p)));
}

// Async-signal-safe: write(2) only. Then the previous action is put back and the faulting
// instruction, run again on return, ends the process through it (and under the sanitizers
// prints where).
extern "C" void ReportTrap(int) {
  const int corner = RunningCorner;
  Write("\nFloating-point trap in ");
  Write(Phases[RunningPhase]);
  Write(" at tick ");
  if (const DisplayState* Display = RunningDisplay) WriteNumber(Display->TickCount);
  Write(", client ");
  WriteNumber(Sizes[RunningSize].Width);
  Write("x");
  WriteNumber(Sizes[RunningSize].Height);
  Write(", corner ");
  WriteNumber(corner);
  Write(":");
  for (std::size_t i = 0; i < Sliders.size(); ++i) {
    const ControlLayout& c = LayoutOf(Sliders[i]);
    const bool atMax = (corner >> i) & 1;
    Write(" ");
    Write(c.Name);
    Write("=");
    WriteNumber(atMax ? c.Max : c.Min);
    Write(atMax ? "(max)" : "(min)");
  }
  Write("\n");
  sigaction(SIGFPE, &PreviousAction, nullptr);
}

// The traps on, and the reporter in place, for one scope.
class FloatingPointTraps {
 public:
  static constexpr int Traps = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
  FloatingPointTraps() {
    struct sigaction report {};
    report.sa_handler = ReportTrap;
    sigemptyset(&report.sa_mask);
    sigaction(SIGFPE, &report, &PreviousAction);
    // A flag already raised would trap at the next x87 instruction once unmasked.
    feclearexcept(FE_ALL_EXCEPT);
    Enabled = feenableexcept(Traps) != -1;
  }
  ~FloatingPointTraps() {
    fedisableexcept(Traps);
    feclearexcept(FE_ALL_EXCEPT);
    sigaction(SIGFPE, &PreviousAction, nullptr);
  }
  FloatingPointTraps(const FloatingPointTraps&) = delete;
  FloatingPointTraps& operator=(const FloatingPointTraps&) = delete;
  bool Enabled;
};

TEST(FloatingPointTraps, WholeSweepsAtEverySliderCorner) {
  // Corners whose sweep did not end, found while the traps were on and reported after.
  std::vector<std::string> unended;
  {
    FloatingPointTraps traps;
    ASSERT_TRUE(traps.Enabled);
    for (int corner = 0; corner < Corners; ++corner) {
      RunningCorner = corner;
      Records Sweep;
      ModelState& Model = Sweep.Model;
      const DisplayState& Display = Sweep.Display;
      RunningDisplay = &Sweep.Display;
      PlainControlPanel panel;
      for (std::size_t i = 0; i < Sliders.size(); ++i) {
        const ControlLayout& c = LayoutOf(Sliders[i]);
        panel.SetPosition(Sliders[i], (corner >> i) & 1 ? c.Max : c.Min);
      }
      // The second size starts from the run the first left: CarAccel and LimitExcess carry.
      for (int size = 0; size < static_cast<int>(std::size(Sizes)); ++size) {
        RunningSize = size;
        RunningPhase = 0;
        testing::NullCanvas canvas(Sizes[size].Width, Sizes[size].Height);
        SweepReset(Sweep.Drawing(), canvas, panel);
        bool ended = false;
        for (int ticks = 0; ticks < 40000 && !ended; ++ticks) {
          RunningPhase = 1;
          SimulationStep(Model);
          RunningPhase = 2;
          PlotTick(Sweep.Drawing(), canvas, panel);
          ended = Display.TickCount == 0;
        }
        if (!ended) unended.push_back(std::to_string(corner) + " at width " + std::to_string(Sizes[size].Width));
      }
    }
    RunningCorner = -1;
    RunningDisplay = nullptr;
  }
  EXPECT_TRUE(unended.empty()) << "sweeps that did not end: " << ::testing::PrintToString(unended);
}

}  // namespace
}  // namespace quenlith::testing
