// The floor of `quenlith --sweep --output FILE`: the same sweep written the same way, by a
// program that links the run without a window and no command line, no Qt at all.
//
//   sweep_floor FILE
#include <cstdio>
#include <string>

#include "Run.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sweep_floor FILE\n");
    return 2;
  }
  const quenlith::SweepRunSettings Settings;
  const std::string Failed = quenlith::WriteOut(
      argv[1], [&Settings](const quenlith::TextSink& sink) { return quenlith::RunSweeps(Settings, sink); });
  if (Failed.empty()) return 0;
  std::fprintf(stderr, "sweep_floor: %s\n", Failed.c_str());
  return 1;
}
