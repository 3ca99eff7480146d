#pragma once
// One field of /proc/PID/status, in kB: VmHWM (peak resident) and VmRSS (resident now); and the
// CPU time a process has used, from /proc/PID/stat.
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace quenlith::bench {

// -1 when the file or the field cannot be read. `pid` is a number or "self".
inline long StatusKb(const std::string& pid, const char* field) {
  const std::string path = "/proc/" + pid + "/status";
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return -1;
  char line[256];
  long kb = -1;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, file)) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      std::sscanf(line + length + 1, "%ld", &kb);
      break;
    }
  }
  std::fclose(file);
  return kb;
}

// User and system CPU seconds that process `pid` has used, every thread; NaN when its stat
// file cannot be read (no such process, or not ours to read).
inline double ProcessCpuSeconds(long pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return NAN;
  char line[1024];
  const bool got = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  // The command name, in parentheses, may hold spaces: the fields are counted after its end.
  const char* end = got ? std::strrchr(line, ')') : nullptr;
  if (!end) return NAN;
  unsigned long long user = 0, system = 0;
  // After the name: state, then ten fields, then utime and stime (fields 14 and 15).
  if (std::sscanf(end + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2) return NAN;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Context switches so far, voluntary (the thread slept: a wake-up follows) and involuntary (it was
// preempted), of every thread the process has had (RUSAGE_SELF) or of the calling one
// (RUSAGE_THREAD).
struct Switches {
  long Voluntary = 0, Involuntary = 0;
  long All() const { return Voluntary + Involuntary; }
};
inline Switches SwitchesSoFar(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return {usage.ru_nvcsw, usage.ru_nivcsw};
}

}  // namespace quenlith::bench
