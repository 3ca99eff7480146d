#pragma once
// The application object every GUI suite needs, and a wait that keeps the event loop running.
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace quenlith::testing {

// Runs the event loop until `done` holds or `milliseconds` have passed; true when it held.
// The loop sleeps in the event dispatcher as the program's own does (QTest::qWait would sleep
// outside it and delay the ticks).
inline bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000) {
  if (done()) return true;
  const QDeadlineTimer Deadline(milliseconds);
  QEventLoop Loop;
  QTimer Poll;
  QObject::connect(&Poll, &QTimer::timeout, &Loop, [&] {
    if (done() || Deadline.hasExpired()) Loop.quit();
  });
  Poll.start(1);
  Loop.exec();
  return done();
}

// Runs the event loop for `milliseconds`.
inline void Pump(int milliseconds) {
  WaitUntil([] { return false; }, milliseconds);
}

}  // namespace quenlith::testing
