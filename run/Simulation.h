#pragma once
// One simulation: every record a run of the car changes, owned by whoever runs it (the window,
// each sweep of the command line, each test, a replay), and lent by reference to the model's,
// the display's and the sweep's procedures. Two simulations share nothing.
#include <cstdint>

#include "Display.h"
#include "Model.h"
#include "SweepRecord.h"

namespace quenlith {

// How ticks are run, zero in a fresh simulation; the window's StartCar sets it.
struct RunControlState {
  std::int64_t PerfFrequency;  // steady-clock counts per second
  bool SweepResetPending;      // a sweep reset is due before the next step
  bool RealTimeMode;           // true: ticks paced to real time; false: back to back
};

struct Simulation {
  // `decimalSeparator`: the one the labels write; the owner chooses it.
  explicit Simulation(char decimalSeparator = '.') : DecimalSeparator(decimalSeparator) {}

  ModelState Model{};
  DisplayState Display{};
  RunControlState RunControl{};
  SweepRecord Record;
  char DecimalSeparator;

  // The records the drawing reads and writes.
  Scene Drawing() { return {Model, Display, DecimalSeparator}; }
};

}  // namespace quenlith
