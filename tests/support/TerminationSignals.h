#pragma once
// How long after a termination signal that its loop does not take up the program may end, as
// the README promises it: the grace is 2 s. A little less, for a clock read a moment after the
// signal went; at most twice it, which a loaded machine, late by a few milliseconds here, keeps
// to. Written here rather than taken from the program, so that a change of its grace fails.
namespace quenlith::testing {

inline constexpr long long GraceAtLeastMs = 1900, GraceAtMostMs = 4000;

}  // namespace quenlith::testing
