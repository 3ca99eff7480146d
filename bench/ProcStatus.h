#pragma once
// One field of /proc/PID/status, in kB: VmHWM (peak resident) and VmRSS (resident now).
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

}  // namespace quenlith::bench
