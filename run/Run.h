#pragma once
// The run without a window: whole sweeps through the window's own tick, their record and CSV,
// a sweep's figures, studies and grids on worker threads, a sweep drawn again from its record,
// the sliders' settings as text, writing a result to any kind of file, and the command line.
#include "CommandLine.h"
#include "PictureType.h"
#include "Replay.h"
#include "Signals.h"
#include "Simulation.h"
#include "SliderSettings.h"
#include "Study.h"
#include "Summary.h"
#include "Sweep.h"
#include "SweepRecord.h"
#include "WriteOut.h"
