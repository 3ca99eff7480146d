#pragma once
// The wait every suite that runs a program, a thread or a server of its own uses: the condition
// asked again and again until it holds or the deadline passes. The deadline is what a loaded
// machine gets; the pause between two asks only spares the core the thing under test needs.
#include <chrono>
#include <functional>
#include <thread>

namespace quenlith::testing {

// Asks `holds` until it is true or `timeoutMs` has passed; whether it held.
inline bool PollUntil(const std::function<bool()>& holds, int timeoutMs, int everyMs = 50) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (holds()) return true;
    if (std::chrono::steady_clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
  }
}

}  // namespace quenlith::testing
