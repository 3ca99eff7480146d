#pragma once
// The command line's clean-up: a termination signal (SIGINT, SIGTERM, SIGHUP; one ignored at
// start stays ignored) while a file is written beside its target removes that file before the
// signal ends the process, so that nothing is left behind. The name is kept for the process as
// a whole, the one place a signal handler can reach.
#include <string>

#include "Run.h"

namespace quenlith {

class RemovePartOnSignal final : public PartWatch {
 public:
  // The handlers go in with the first file named; a process that writes none has none.
  void Named(const std::string& part) override;
  void Gone() override;
};

}  // namespace quenlith
