#pragma once
// The platform seams the window stands on, each behind its own header here: the font warm-up,
// termination signals, the wake timer, the session-bus probe, the window-manager check, Qt
// behaviour probes, start-up checks and failures, and how the program's life ends.
#include "FontWarmUp.h"
#include "Lifetime.h"
#include "QtBehaviour.h"
#include "QtText.h"
#include "SessionBusProbe.h"
#include "SignalPipe.h"
#include "StartChecks.h"
#include "StartFailure.h"
#include "WakeTimer.h"
#include "WindowManager.h"
