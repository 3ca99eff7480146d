#pragma once
// The braking model: one record holding the car's state, the controller's signals, the
// slider-derived parameters and the constants, and the procedures that advance it. Whoever runs
// a simulation owns a record and lends it to each call. Nothing here knows of windows or
// drawing; slider positions arrive as plain integers.

#include "Units.h"

namespace quenlith {

struct ModelState {
  // Parameters: written by StartRun, the sweep reset and the slider handlers; read by the step.
  double PosGain;         // 1/s
  double VelGain;         // 1/s
  double AccelGain;       // pedal units per m/s^2
  double CarMass;         // kg
  double PosRef;          // m
  double InitialSpeed;    // km/h, used only by StartRun
  double AccelLimitGain;  // weight of LimitExcess in the acceleration error
  double AccelLimitRef;   // m/s^2, zero or negative

  // Per-step state: written by SimulationStep.
  double CarPos;          // m travelled since the run began
  double CarVel;          // m/s, 0 or at least 0.002 after every step
  double CarAccel;        // m/s^2, carried into the next run
  double VelEst;          // filtered derivative of CarPos, m/s
  double VelFilterState;
  double PosErr;          // m
  double VelCmd;          // m/s
  double VelErr;          // m/s
  double AccelCmd;        // m/s^2
  double LimitExcess;     // >= 0, carried into the next run
  double AccelErr;
  double PedalForce;      // >= 0
  double BrakeForce;      // N
  double CreepAccel;      // m/s^2

  // Constants, set by StartRun and never changed elsewhere.
  double TimeStep;        // s per tick
  double PedalToForce;
  double IdleSpeed;       // km/h
};

// The model's step, set as TimeStep by StartRun; whole milliseconds, so that a tick's time can
// be written as the exact decimal it is.
inline constexpr int StepMilliseconds = 3;

// Begins a run from the InitSpeed and SetPos slider positions. Leaves CarAccel and
// LimitExcess as the previous run left them (zero in a record value-initialised as
// `ModelState{}`, as a fresh program's is).
void StartRun(ModelState& Model, int InitialSpeedSetting, int TargetSetting);

// Slider position and maximum to parameter value. Integer products and the negation are
// taken as integers before the floating-point division.
double PosGainFromSlider(int Position, int Max);
double VelGainFromSlider(int Position, int Max);
double AccelGainFromSlider(int Position, int Max);
double CarMassFromSlider(int Position, int Max);
double PosRefFromSlider(int Position, int Max);
double InitialSpeedFromSlider(int Position, int Max);
double AccelLimitGainFromSlider(int Position, int Max);
double AccelLimitRefFromSlider(int Position, int Max);

// Advances the model by one TimeStep. Reads the parameters and constants; writes the
// per-step state.
void SimulationStep(ModelState& Model);

}  // namespace quenlith
