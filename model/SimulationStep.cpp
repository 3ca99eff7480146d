#include "Model.h"

#include <limits>

namespace quenlith {

namespace {
// Each assignment is evaluated in extended precision and stored as double: plain double
// arithmetic drifts from the known run figures in the last bits, and so would skipping the
// store.
using X = long double;
static_assert(std::numeric_limits<X>::digits >= 64,
              "long double must carry at least a 64-bit mantissa, as x86-64 extended precision does: "
              "with less, the model's figures no longer match the known runs to the last digit");

constexpr X StopSpeed = 0.002L;        // m/s: below this the car is held at a standstill
constexpr X CreepRate = -0.05L;        // per second

// The deceleration limit's excess and the pedal each follow their input through a first-order
// lag of a time constant in whole milliseconds; per tick each moves the step's share of the way.
// Both divisions are exact to the last bit of the extended format (3 / 60 and 3 / 300 round
// as 0.05L and 0.01L do), so the figures of known runs are kept.
constexpr int LimitLagMilliseconds = 60;
constexpr int PedalLagMilliseconds = 300;
constexpr X PerTick(int lagMilliseconds) { return X{StepMilliseconds} / lagMilliseconds; }
constexpr X LimitFilter = PerTick(LimitLagMilliseconds);
constexpr X PedalLag = PerTick(PedalLagMilliseconds);
constexpr X KmhToMs = 1.0L / 3.6L;
}  // namespace

void SimulationStep(ModelState& m) {
  const X dt = m.TimeStep;

  m.CarPos = static_cast<double>(m.CarPos + (m.CarVel + 0.5L * m.CarAccel * dt) * dt);
  m.CarVel = static_cast<double>(m.CarVel + m.CarAccel * dt);

  // Derivative of the position through a 20 ms lag.
  m.VelEst = static_cast<double>(50 * X{m.CarPos} - m.VelFilterState);
  m.VelFilterState = static_cast<double>(m.VelFilterState + X{m.VelEst} * 50 * dt);

  m.PosErr = static_cast<double>(X{m.PosRef} - m.CarPos);
  if (X{m.CarVel} < StopSpeed) {
    m.CarVel = 0;
    m.PosErr = 0;
  }

  m.VelCmd = static_cast<double>(X{m.PosGain} * m.PosErr);
  m.VelErr = static_cast<double>(X{m.VelCmd} - m.VelEst);

  m.LimitExcess = static_cast<double>(m.LimitExcess + (X{m.AccelLimitRef} - m.CarAccel - m.LimitExcess) * LimitFilter);
  if (m.LimitExcess < 0) m.LimitExcess = 0;

  m.AccelCmd = static_cast<double>(X{m.VelGain} * m.VelErr);
  m.AccelErr = static_cast<double>((X{m.AccelCmd} - m.CarAccel) + X{m.LimitExcess} * m.AccelLimitGain);

  m.PedalForce = static_cast<double>(m.PedalForce + (-X{m.AccelGain} * m.AccelErr - m.PedalForce) * PedalLag);
  if (m.PedalForce < 0) m.PedalForce = 0;

  m.BrakeForce = static_cast<double>(20 * X{m.PedalForce} * m.PedalToForce);
  m.CreepAccel = static_cast<double>((X{m.CarVel} - m.IdleSpeed * KmhToMs) * CreepRate);
  m.CarAccel = static_cast<double>(-X{m.BrakeForce} / m.CarMass + m.CreepAccel);
}

}  // namespace quenlith
