#include "PartOnSignal.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>

namespace quenlith {

namespace {

constexpr int Ending[] = {SIGINT, SIGTERM, SIGHUP};

// Written only outside the handler, with the name marked unusable while it changes.
char Part[PATH_MAX + 1];
volatile std::sig_atomic_t PartNamed = 0;
bool Installed = false;

void RemovePart(int signal) {
  if (PartNamed) unlink(Part);
  EndBy(signal);
}

void Install() {
  Installed = true;
  for (const int Signal : Ending) {
    if (IgnoredAtStart(Signal)) continue;
    struct sigaction Handler {};
    Handler.sa_handler = RemovePart;
    sigemptyset(&Handler.sa_mask);
    // Any of the three, once one has come, waits for its handler to end the process.
    for (const int Other : Ending) sigaddset(&Handler.sa_mask, Other);
    sigaction(Signal, &Handler, nullptr);
  }
}

}  // namespace

void RemovePartOnSignal::Named(const std::string& part) {
  if (!Installed) Install();
  PartNamed = 0;
  if (part.size() > PATH_MAX) return;
  std::memcpy(Part, part.c_str(), part.size() + 1);
  PartNamed = 1;
}

void RemovePartOnSignal::Gone() { PartNamed = 0; }

}  // namespace quenlith
