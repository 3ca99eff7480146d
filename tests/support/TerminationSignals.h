#pragma once
// What the signal tests hold the program to, whichever way they keep its loop from taking a
// termination signal up. The grace is 2 s, as the README promises it: a little less, for a clock
// read a moment after the signal went; at most twice it, which a loaded machine, late by a few
// milliseconds here, keeps to. Written here rather than taken from the program, so that a change
// of its grace fails.
#include <csignal>

namespace quenlith::testing {

inline constexpr long long GraceAtLeastMs = 1900, GraceAtMostMs = 4000;

// A signal alone, which the grace ends the program by, and one followed by a second of another
// kind, which ends it at once.
struct TerminationCase {
  const char* Name;
  int First, Second;  // Second 0: none
};
inline constexpr TerminationCase TerminationCases[] = {
    {"SIGTERM", SIGTERM, 0}, {"SIGHUP", SIGHUP, 0}, {"SIGTERM, then SIGINT", SIGTERM, SIGINT}};

}  // namespace quenlith::testing
