// Placeholder until the figures land.
#include "Summary.h"

namespace quenlith {
std::string SummaryHeader() { return "sweep\n"; }
void AppendSummaryLine(std::string& out, const RecordedSweep& sweep) {
  out += std::to_string(sweep.Rows.size() ? sweep.Rows[0].Sweep : 0) + "\n";
}
}  // namespace quenlith
