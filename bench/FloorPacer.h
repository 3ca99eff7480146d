#pragma once
// A run of floor_pacer (floor_pacer.c), the floor under real time's pacing, as a process of its
// own, and the figures it printed.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Figures.h"

namespace quenlith::bench {

struct FloorRun {
  bool Ran = false;  // it started, ended with status 0 and printed its figures
  std::map<std::string, double> Values;
  struct Second {
    long Ticks, Late;
    double MaxLateUs;
  };
  std::vector<Second> Series;  // with --series: each whole second of the span

  // NaN when the figure was not printed.
  double operator[](const std::string& name) const {
    const auto found = Values.find(name);
    return found == Values.end() ? NAN : found->second;
  }
};

// Runs floor_pacer for `seconds` measured after `settle` unmeasured; blocks until it ends.
inline FloorRun RunFloor(double seconds, double settle, bool series = false) {
  FloorRun run;
  const std::string command =
      Format("'%s' %.3f --settle %.3f%s", QUENLITH_FLOOR_PACER, seconds, settle, series ? " --series" : "");
  std::FILE* out = popen(command.c_str(), "r");
  if (!out) return run;
  char line[256], name[64];
  while (std::fgets(line, sizeof line, out)) {
    double value = 0;
    FloorRun::Second second{};
    long k = 0;
    if (std::sscanf(line, "second %ld ticks %ld late_1ms %ld max_late_us %lf", &k, &second.Ticks, &second.Late,
                    &second.MaxLateUs) == 4)
      run.Series.push_back(second);
    else if (std::sscanf(line, "%63s %lf", name, &value) == 2)
      run.Values[name] = value;
  }
  run.Ran = pclose(out) == 0 && run.Values.count("ticks_per_s") == 1;
  return run;
}

}  // namespace quenlith::bench
