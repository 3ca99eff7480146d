/*
 * Sets up a run's starting state and turns slider positions into parameters. StartRun leaves the
 * gains, the mass and the acceleration limit alone, so these must be derived from the sliders
 * before the first step.
 */
#include "Model.h"

namespace quenlith {

void StartRun(ModelState& Model, int InitialSpeedSetting, int TargetSetting) {
  Model.PedalToForce = 150.0;
  Model.VelEst = 0;
  Model.PedalForce = 0;
  Model.InitialSpeed = InitialSpeedSetting;
  // From km/h to m/s: a setting of 36 gives 10.
  Model.CarVel = static_cast<double>(static_cast<long double>(Model.InitialSpeed) * 1000 / 3600);
  Model.CarPos = 0;
  Model.IdleSpeed = 10.0;
  Model.PosRef = TargetSetting;
  // Zero matches CarPos at 0, so the velocity estimate builds up from 0.
  Model.VelFilterState = 0;
  Model.TimeStep = StepMilliseconds / 1000.0;
}

namespace {
// Integer over integer, divided in extended precision and stored as double.
double Ratio(long long numerator, long long denominator) {
  return static_cast<double>(static_cast<long double>(numerator) / static_cast<long double>(denominator));
}
}  // namespace

double PosGainFromSlider(int Position, int Max) { return Ratio(Position, Max); }
// Position 25 of 100 gives 250 / 100 = 2.5. Widening before the product keeps it from overflowing
// int; Max must not be 0.
double VelGainFromSlider(int Position, int Max) { return Ratio(static_cast<long long>(Position) * 10, Max); }
double AccelGainFromSlider(int Position, int Max) { return Ratio(static_cast<long long>(Position) * 10, Max); }
double CarMassFromSlider(int Position, int /*Max*/) { return Position; }
double PosRefFromSlider(int Position, int /*Max*/) { return Position; }
double InitialSpeedFromSlider(int Position, int /*Max*/) { return Position; }
double AccelLimitGainFromSlider(int Position, int Max) { return Ratio(static_cast<long long>(Position) * 100, Max); }
// Negated as an integer first, so position 0 gives +0.0, not -0.0.
double AccelLimitRefFromSlider(int Position, int /*Max*/) { return Ratio(-static_cast<long long>(Position), 10); }

}  // namespace quenlith
