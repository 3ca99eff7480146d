// The braking model against the figures known for its runs. Each is compared with a
// tolerance of half a unit in the last digit the figure is given to.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "Model.h"

namespace quenlith {
namespace {

// Half a unit in the last digit of a figure printed with `decimals` decimals.
double HalfUlp(int decimals) { return 0.5 * std::pow(10.0, -decimals); }

// A figure of 3.07 given to 2 decimals accepts 3.065 to 3.075. As a macro it reports a failure at
// the line of the test that uses it, with the expression as written there.
#define EXPECT_FIGURE(value, printed, decimals) EXPECT_NEAR((value), (printed), HalfUlp(decimals))

// Slider positions; the defaults are the window's. Repeated here rather than read from the
// window's layout table, which belongs to the display library the model does not link.
struct Sliders {
  // Raw integer positions, not model values: 400 of 1000 on pgain becomes a gain of 0.4, and 50 of
  // 100 on SetAccelRef becomes -5.
  int pgain = 400, Vgain = 1000, AGain = 1000, Cmass = 2000, SetPos = 140, InitSpeed = 100;
  int SetAcLimGain = 500, SetAccelRef = 50;
};

constexpr int StepsIn60s = 20000;
// Steps count from 1 and are looked at once complete, so this is the time at the end of the step:
// step 1 is 0.003 s, step 20000 is 60 s.
double TimeOf(int step) { return step * 0.003; }

// The landmarks of one run, gathered in one pass.
struct RunSummary {
  // In the step fields 0 means that the event has not happened, which works because no step has
  // the number 0.
  int FirstPedalStep = 0, FirstPedalAboveHalfStep = 0, StopStep = 0;
  double ToGoAtFirstPedal = 0, ToGoAtPedalAboveHalf = 0, PosAtStop = 0;
  int FirstExcessStep = 0, LastExcessStep = 0;
  double PeakExcess = 0;
  double PeakDecel = 0;  // most negative CarAccel
  int PeakDecelStep = 0;
  double PeakPedal = 0;
  int PeakPedalStep = 0;
  double PeakVelEst = 0;
  bool StayedStopped = true;  // CarVel stayed 0 at every step after the first stop
};

// Each test owns its model record, fresh as a program's.
class ModelTest : public ::testing::Test {
 protected:
  ModelState Model{};

  // What a sweep reset does to the model: start the run, then derive every parameter.
  void BeginRun(const Sliders& s) {
    // StartRun leaves CarAccel and LimitExcess as they are. A test that wants a fresh run after an
    // earlier one must clear Model before calling this.
    StartRun(Model, s.InitSpeed, s.SetPos);
    Model.PosGain = PosGainFromSlider(s.pgain, 1000);
    Model.VelGain = VelGainFromSlider(s.Vgain, 1000);
    Model.AccelGain = AccelGainFromSlider(s.AGain, 1000);
    Model.CarMass = CarMassFromSlider(s.Cmass, 5000);
    Model.InitialSpeed = InitialSpeedFromSlider(s.InitSpeed, 150);
    Model.AccelLimitGain = AccelLimitGainFromSlider(s.SetAcLimGain, 1000);
    Model.AccelLimitRef = AccelLimitRefFromSlider(s.SetAccelRef, 100);
  }

  // Runs `steps` steps, calling `each(step)` after every one.
  void Steps(int steps, const std::function<void(int)>& each = {}) {
    for (int k = 1; k <= steps; ++k) {
      SimulationStep(Model);
      // An omitted callback is an empty std::function, which tests false; calling it would throw.
      if (each) each(k);
    }
  }

  // Goes on from the model's present state and numbers the steps from this call, so the times mean
  // run time only when BeginRun comes directly before.
  RunSummary Summarise(int steps) {
    RunSummary r;
    Steps(steps, [this, &r](int k) {
      const ModelState& m = Model;
      // The step number doubles as a latch: once set, later steps leave it and the distance
      // recorded with it alone.
      if (!r.FirstPedalStep && m.PedalForce > 0) {
        r.FirstPedalStep = k;
        r.ToGoAtFirstPedal = m.PosRef - m.CarPos;
      }
      if (!r.FirstPedalAboveHalfStep && m.PedalForce > 0.5) {
        r.FirstPedalAboveHalfStep = k;
        r.ToGoAtPedalAboveHalf = m.PosRef - m.CarPos;
      }
      if (r.StopStep && m.CarVel != 0) r.StayedStopped = false;
      // The test is for exactly 0. A run that slows without ever reaching 0 leaves StopStep and
      // PosAtStop at 0, so callers that need a stop check StopStep first.
      if (!r.StopStep && m.CarVel == 0) {
        r.StopStep = k;
        r.PosAtStop = m.CarPos;
      }
      // First and last only bracket the excess; it may return to 0 in between without a trace
      // here.
      if (m.LimitExcess > 0) {
        if (!r.FirstExcessStep) r.FirstExcessStep = k;
        r.LastExcessStep = k;
        r.PeakExcess = std::max(r.PeakExcess, m.LimitExcess);
      }
      // The strict comparison keeps the earliest step when the same peak occurs more than once.
      if (m.CarAccel < r.PeakDecel) {
        r.PeakDecel = m.CarAccel;
        r.PeakDecelStep = k;
      }
      if (m.PedalForce > r.PeakPedal) {
        r.PeakPedal = m.PedalForce;
        r.PeakPedalStep = k;
      }
      r.PeakVelEst = std::max(r.PeakVelEst, m.VelEst);
    });
    return r;
  }
};

TEST_F(ModelTest, StartRunSetsTheRunAndKeepsTheCarriedState) {
  // Every planted value differs from what StartRun writes, so both a missed reset and a wrongly
  // cleared carried value show up.
  Model.CarAccel = -3.5;
  Model.LimitExcess = 0.25;
  Model.CarPos = 99;
  Model.VelEst = 7;
  Model.VelFilterState = 8;
  Model.PedalForce = 2;
  StartRun(Model, 100, 140);
  EXPECT_DOUBLE_EQ(Model.CarVel, 100.0 / 3.6);
  EXPECT_EQ(Model.CarPos, 0);
  EXPECT_EQ(Model.PosRef, 140);
  EXPECT_EQ(Model.InitialSpeed, 100);
  EXPECT_EQ(Model.VelEst, 0);
  EXPECT_EQ(Model.VelFilterState, 0);
  EXPECT_EQ(Model.PedalForce, 0);
  EXPECT_EQ(Model.TimeStep, 0.003);
  EXPECT_EQ(Model.PedalToForce, 150.0);
  EXPECT_EQ(Model.IdleSpeed, 10.0);
  EXPECT_EQ(Model.CarAccel, -3.5);
  EXPECT_EQ(Model.LimitExcess, 0.25);
}

TEST_F(ModelTest, SliderDerivations) {
  struct Case {
    const char* name;
    double (*derive)(int, int);
    int position, max;
    double expected;
  };
  // The odd positions show the need for a single division: 7 x 0.1 and 3 x 0.1 in doubles miss the
  // nearest values to 0.7 and 0.3, while 700 / 1000 and 30 / 100 hit them.
  const Case cases[] = {
      {"PosGain default", PosGainFromSlider, 400, 1000, 0.4},
      {"PosGain minimum", PosGainFromSlider, 125, 1000, 0.125},
      {"PosGain maximum", PosGainFromSlider, 1000, 1000, 1.0},
      {"VelGain default", VelGainFromSlider, 1000, 1000, 10.0},
      {"VelGain zero", VelGainFromSlider, 0, 1000, 0.0},
      {"VelGain odd", VelGainFromSlider, 333, 1000, 3.33},
      {"AccelGain default", AccelGainFromSlider, 1000, 1000, 10.0},
      {"AccelGain step", AccelGainFromSlider, 1, 1000, 0.01},
      {"CarMass", CarMassFromSlider, 2000, 5000, 2000.0},
      {"PosRef", PosRefFromSlider, 75, 175, 75.0},
      {"InitialSpeed", InitialSpeedFromSlider, 150, 150, 150.0},
      {"AccelLimitGain default", AccelLimitGainFromSlider, 500, 1000, 50.0},
      {"AccelLimitGain maximum", AccelLimitGainFromSlider, 1000, 1000, 100.0},
      {"AccelLimitGain odd", AccelLimitGainFromSlider, 7, 1000, 0.7},
      {"AccelLimitRef default", AccelLimitRefFromSlider, 50, 100, -5.0},
      {"AccelLimitRef maximum", AccelLimitRefFromSlider, 100, 100, -10.0},
      {"AccelLimitRef odd", AccelLimitRefFromSlider, 3, 100, -0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The quotient is the double nearest the exact ratio: integer product, one division.
    EXPECT_EQ(c.derive(c.position, c.max), c.expected);
  }
}

TEST_F(ModelTest, AccelLimitRefAtZeroIsPositiveZero) {
  const double ref = AccelLimitRefFromSlider(0, 100);
  // -0.0 would pass this comparison too, hence the separate check of the sign bit.
  EXPECT_EQ(ref, 0.0);
  EXPECT_FALSE(std::signbit(ref));
}

TEST_F(ModelTest, FirstStepOfTheDefaultRun) {
  BeginRun({});
  EXPECT_NEAR(Model.CarVel, 27.7777778, 1e-7);
  // The starting acceleration is 0, so the speed does not change in this step and the position is
  // 27.7778 x 0.003 = 0.083333. The creep term is (27.7778 - 10 / 3.6) x -0.05 = -1.25. The error
  // agrees with (0.4 x 139.9167 - 4.1667) x 10 = 518; being positive, it calls for no pedal.
  SimulationStep(Model);
  EXPECT_FIGURE(Model.CarPos, 0.083333, 6);
  EXPECT_FIGURE(Model.CarVel, 27.777778, 6);
  EXPECT_FIGURE(Model.CarAccel, -1.25, 2);  // the creep term alone
  EXPECT_EQ(Model.PedalForce, 0);
  EXPECT_FIGURE(Model.VelEst, 4.1667, 4);
  EXPECT_FIGURE(Model.AccelErr, 518, 0);
}

TEST_F(ModelTest, DefaultRunLandmarks) {
  BeginRun({});
  const RunSummary r = Summarise(StepsIn60s);

  // The accepted 0.01 s spans about three steps. Braking begins where the speed asked for, 0.4 x
  // 60.34 = 24.1 m/s, has fallen to about the speed that creep alone has left the car with.
  EXPECT_FIGURE(TimeOf(r.FirstPedalStep), 3.07, 2);
  EXPECT_FIGURE(r.ToGoAtFirstPedal, 60.34, 2);
  EXPECT_FIGURE(TimeOf(r.FirstPedalAboveHalfStep), 3.09, 2);
  EXPECT_FIGURE(r.ToGoAtPedalAboveHalf, 59.83, 2);

  EXPECT_FIGURE(TimeOf(r.FirstExcessStep), 3.14, 2);
  EXPECT_FIGURE(TimeOf(r.LastExcessStep), 6.87, 2);
  EXPECT_FIGURE(r.PeakExcess, 0.767, 3);

  EXPECT_FIGURE(r.PeakDecel, -5.768, 3);
  EXPECT_FIGURE(TimeOf(r.PeakDecelStep), 4.81, 2);
  EXPECT_FIGURE(r.PeakPedal, 3.510, 3);
  EXPECT_FIGURE(TimeOf(r.PeakPedalStep), 5.49, 2);
  EXPECT_FIGURE(r.PeakVelEst, 27.618, 3);

  EXPECT_FIGURE(TimeOf(r.StopStep), 24.61, 2);
  EXPECT_FIGURE(r.PosAtStop, 139.9975, 4);
  EXPECT_TRUE(r.StayedStopped);

  // At rest the acceleration loop balances the creep term.
  EXPECT_FIGURE(Model.PedalForce, 0.0869, 4);
  // At rest creep pushes with 10 / 3.6 x 0.05 = 0.139 m/s2, or 277.8 N on 2000 kg. Less the 260.7
  // N of braking, 17.1 N remain, which is the 0.00856 m/s2 below.
  EXPECT_FIGURE(Model.BrakeForce, 260.7, 1);
  EXPECT_FIGURE(Model.CarAccel, 0.00856, 5);
  EXPECT_EQ(Model.CarVel, 0);
  // Exactly 0 although the car stopped 2.5 mm short of 140 m and creeps less than 1 mm afterwards,
  // so PosErr at rest is not simply the distance left.
  EXPECT_EQ(Model.PosErr, 0);
}

TEST_F(ModelTest, StoppedCarCreepsOnlyByTheResidualAcceleration) {
  BeginRun({});
  Steps(StepsIn60s);
  const double before = Model.CarPos;
  // The speed is held at 0 while the acceleration stays slightly positive, so only the
  // acceleration term of the position update moves the car.
  SimulationStep(Model);
  // 0.5 * CarAccel * TimeStep^2 per step, about 3.9e-8 m.
  EXPECT_NEAR(Model.CarPos - before, 0.5 * 0.00856 * 0.003 * 0.003, 1e-10);
  EXPECT_EQ(Model.CarVel, 0);
}

TEST_F(ModelTest, StopPositionsBeyondTheTarget) {
  struct Case {
    const char* name;
    Sliders sliders;
    double stopPos;
  };
  // Each set differs from the defaults in one slider, so the overshoot past 140 m can be put down
  // to that slider alone. With a limit of 0 any deceleration counts as excess, and the car runs on
  // 41 m.
  Sliders fast, stiff, noLimit;
  fast.InitSpeed = 150;
  stiff.pgain = 1000;
  noLimit.SetAccelRef = 0;
  const Case cases[] = {
      {"InitSpeed 150", fast, 154.32},
      {"pgain 1000", stiff, 153.20},
      {"SetAccelRef 0", noLimit, 181.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed before each case, since the acceleration and limit excess of the previous one would
    // otherwise carry over.
    Model = {};
    BeginRun(c.sliders);
    const RunSummary r = Summarise(StepsIn60s);
    // Without a stop PosAtStop is still 0, and the comparison below would report a misleading
    // position.
    ASSERT_GT(r.StopStep, 0);
    EXPECT_FIGURE(r.PosAtStop, c.stopPos, 2);
  }
}

TEST_F(ModelTest, CarMassScalesThePedal) {
  struct Case {
    int mass;
    double stopTime, peakPedal, restingPedal;
  };
  // Ten times the mass takes about ten times the peak pedal, but only 8.7 times the resting pedal,
  // while the stop time shifts by just 0.19 s.
  const Case cases[] = {
      {500, 24.68, 0.876, 0.0228},
      {5000, 24.49, 8.788, 0.1988},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mass);
    Model = {};
    Sliders s;
    s.Cmass = c.mass;
    BeginRun(s);
    const RunSummary r = Summarise(StepsIn60s);
    EXPECT_FIGURE(TimeOf(r.StopStep), c.stopTime, 2);
    EXPECT_FIGURE(r.PeakPedal, c.peakPedal, 3);
    EXPECT_FIGURE(Model.PedalForce, c.restingPedal, 4);
  }
}

TEST_F(ModelTest, WithoutAVelocityOrAccelerationGainTheCarOnlyCreeps) {
  Sliders noAccelGain, noVelGain;
  noAccelGain.AGain = 0;
  noVelGain.Vgain = 0;
  // Either gain at 0 takes the pedal out, so both runs share the same figures. The speed decays
  // towards 10 km/h as 2.78 + 25 x exp(-0.05 t), which gives 4.02 m/s and 641.8 m at 60 s.
  for (const Sliders& s : {noAccelGain, noVelGain}) {
    SCOPED_TRACE(s.AGain == 0 ? "AGain 0" : "Vgain 0");
    Model = {};
    BeginRun(s);
    double peakPedal = 0;
    Steps(StepsIn60s, [&](int) { peakPedal = std::max(peakPedal, Model.PedalForce); });
    EXPECT_EQ(peakPedal, 0);
    EXPECT_FIGURE(Model.CarPos, 641.8, 1);
    EXPECT_FIGURE(Model.CarVel, 4.02, 2);
  }
}

TEST_F(ModelTest, MinimumPositionGainBrakesHardAtOnceAndFallsShort) {
  Sliders s;
  // The speed asked for at the start is 0.125 x 140 = 17.5 m/s, below the 27.8 m/s the car has, so
  // braking cannot wait as it does with the default gain.
  s.pgain = 125;
  BeginRun(s);
  Steps(11);
  EXPECT_FIGURE(Model.CarAccel, -14.03, 2);
  // Continues the same run up to 60 s in total; the car is then still moving, 5.5 cm short of the
  // target.
  Steps(StepsIn60s - 11);
  EXPECT_GT(Model.CarVel, 0);
  EXPECT_FIGURE(Model.PosRef - Model.CarPos, 0.055, 3);
}

TEST_F(ModelTest, WithoutTheLimitGainTheDecelerationGoesDeeper) {
  Sliders s;
  s.SetAcLimGain = 0;
  BeginRun(s);
  const RunSummary r = Summarise(StepsIn60s);
  // The default run, with its limit gain of 50, peaks at -5.768.
  EXPECT_FIGURE(r.PeakDecel, -9.19, 2);
}

TEST_F(ModelTest, StandingStartStaysStopped) {
  Sliders s;
  s.InitSpeed = 0;
  BeginRun(s);
  EXPECT_EQ(Model.CarVel, 0);
  bool stayedZero = true;
  double pedalAt50 = 0;
  Steps(StepsIn60s, [&](int k) {
    if (Model.CarVel != 0) stayedZero = false;
    if (k == 50) pedalAt50 = Model.PedalForce;
  });
  EXPECT_TRUE(stayedZero);
  EXPECT_GT(Model.CarPos, 0);
  // The residual acceleration adds about 3.9e-8 m a step, so 20000 steps come to roughly 0.8 mm.
  EXPECT_LT(Model.CarPos, 0.001);
  // After 50 steps, 0.15 s, the pedal already holds the value that the default run settles at.
  EXPECT_FIGURE(pedalAt50, 0.0869, 4);
  EXPECT_FIGURE(Model.PedalForce, 0.0869, 4);
}

TEST_F(ModelTest, LimitExcessStaysZeroWhileTheDecelerationIsWithinTheLimit) {
  BeginRun({});
  bool excessBeforeLimit = false;
  bool belowLimitSeen = false;
  Steps(StepsIn60s, [&](int) {
    if (Model.CarAccel < Model.AccelLimitRef) belowLimitSeen = true;
    // Only the time before the first crossing is checked. The excess is filtered, moving 5 % of
    // the way each step, so afterwards it may outlast the crossing itself.
    if (!belowLimitSeen && Model.LimitExcess != 0) excessBeforeLimit = true;
  });
  EXPECT_TRUE(belowLimitSeen);
  EXPECT_FALSE(excessBeforeLimit);
}

TEST_F(ModelTest, SecondRunStartsFromTheFirstRunsCarriedState) {
  // With no acceleration gain and a zero limit the car still decelerates at the sweep's
  // end, so both carried values are non-zero.
  Sliders s;
  s.AGain = 0;
  s.SetAccelRef = 0;
  BeginRun(s);
  Steps(StepsIn60s);
  // About -0.05 x (4.02 - 2.78) = -0.062 m/s2, the creep term at the final speed.
  const double carriedAccel = Model.CarAccel;
  const double carriedExcess = Model.LimitExcess;
  // If either value were 0, the checks after the second BeginRun would also pass for a start that
  // clears them.
  ASSERT_LT(carriedAccel, 0);
  ASSERT_GT(carriedExcess, 0);

  BeginRun(s);
  EXPECT_EQ(Model.CarAccel, carriedAccel);
  EXPECT_EQ(Model.LimitExcess, carriedExcess);
  SimulationStep(Model);
  const double speed = 100.0 / 3.6;
  // Position, speed and excess are all advanced with the acceleration from before the step, which
  // is how the carried value reaches the new run.
  EXPECT_NEAR(Model.CarPos, (speed + 0.5 * carriedAccel * 0.003) * 0.003, 1e-12);
  EXPECT_NEAR(Model.CarVel, speed + carriedAccel * 0.003, 1e-12);
  EXPECT_NEAR(Model.LimitExcess, carriedExcess + (0 - carriedAccel - carriedExcess) * 0.05, 1e-12);

  // A fresh program differs in exactly those values.
  const double carriedPos = Model.CarPos;
  Model = {};
  BeginRun(s);
  SimulationStep(Model);
  // The gap is only about 0.5 x 0.062 x 0.003 x 0.003 = 2.8e-7 m, so the positions are compared
  // exactly.
  EXPECT_NE(Model.CarPos, carriedPos);
}

TEST_F(ModelTest, EachAssignmentIsComputedInExtendedPrecisionAndStoredAsDouble) {
  // States for which an assignment rounds differently in plain double arithmetic: the
  // position update, the creep term with its extended 1/3.6 and -0.05, and the limit filter
  // with its extended 0.05.
  using X = long double;
  struct Case {
    const char* name;
    double pos, vel, accel, excess;
    double ModelState::*output;
    double extended, plain;
  };
  const double pos = 0.14293219584727077, vel = 26.367536103836319, accel = -6.4480320267741682;
  const double slowVel = 3.2569695648195403;
  const double excess = 0.048662275206283023;
  // X{0.003} widens the double, because the model stores TimeStep as one; 1.0L / 3.6L and 0.05L
  // are extended constants, whose extra digits count. The creep row has no acceleration, so the
  // step leaves its speed unchanged.
  const Case cases[] = {
      {"position", pos, vel, accel, 0, &ModelState::CarPos,
       static_cast<double>(pos + (X{vel} + 0.5L * accel * X{0.003}) * X{0.003}),
       pos + (vel + 0.5 * accel * 0.003) * 0.003},
      {"creep", 0, slowVel, 0, 0, &ModelState::CreepAccel,
       static_cast<double>((X{slowVel} - 10.0 * (1.0L / 3.6L)) * -0.05L), (slowVel - 10.0 * (1.0 / 3.6)) * -0.05},
      {"limit excess", 0, vel, -6.0, excess, &ModelState::LimitExcess,
       static_cast<double>(excess + (X{-5.0} - -6.0 - excess) * 0.05L), excess + (-5.0 - -6.0 - excess) * 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model = {};
    BeginRun({});
    // Set after BeginRun, which would overwrite the position and speed. Its default limit of -5 is
    // the one used in the expected excess.
    Model.CarPos = c.pos;
    Model.CarVel = c.vel;
    Model.CarAccel = c.accel;
    Model.LimitExcess = c.excess;
    // Guards the choice of inputs: where both ways of computing agree, the case could not tell
    // them apart. That also happens on a platform whose long double is no wider than double.
    ASSERT_NE(c.extended, c.plain);
    SimulationStep(Model);
    EXPECT_EQ(Model.*c.output, c.extended);
  }
}

}  // namespace
}  // namespace quenlith
