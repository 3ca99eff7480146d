#pragma once
// The platform seams the window stands on, each behind its own header here: the font warm-up,
// termination signals, the tick thread's sleep, the session-bus probe, the window-manager check,
// Qt behaviour probes, start-up checks and failures, how the program's life ends, and how its
// pictures reach an X server.
#include "FontWarmUp.h"
#include "Lifetime.h"
#include "PictureTransfer.h"
#include "QtBehaviour.h"
#include "QtText.h"
#include "SessionBusProbe.h"
#include "SignalPipe.h"
#include "Sleeper.h"
#include "StartChecks.h"
#include "StartFailure.h"
#include "WindowManager.h"
