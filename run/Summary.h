#pragma once
// A sweep's figures, read from its rows: where the car first stood still and how far from the
// target, its peak deceleration, how long it was past the deceleration limit, where it ended,
// and where the window drew its BRAKE START and CREEP START markers. One CSV line per sweep,
// the sliders its reset read first, written as the command line writes them.
#include <string>

#include "SweepRecord.h"

namespace quenlith {

// The summary's header line, '\n' included.
std::string SummaryHeader();

// Appends the sweep's one line, '\n' included: the settings its reset read, then its figures.
void AppendSummaryLine(std::string& out, const RecordedSweep& sweep);

}  // namespace quenlith
