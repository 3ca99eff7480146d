#pragma once
// The lifetimes of the processes a test or a benchmark starts through QProcess: servers, tools
// and the program itself.
#include <sys/prctl.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <csignal>
#include <string>

namespace quenlith::testing {

// A child's termination signals at their defaults, whatever the test inherited (a shell's
// background job ignores SIGINT, nohup SIGHUP): the program keeps a signal ignored that it
// inherits so.
inline void DefaultTerminationSignals() {
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  sigemptyset(&Default.sa_mask);
  for (const int Signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(Signal, &Default, nullptr);
}

// Children die with this test, even when it is killed on a timeout, and start as from a
// terminal, with their termination signals at the defaults: a test run in the background (a
// CI script's stage, say) would otherwise hand them SIGINT ignored.
inline void DieWithParent() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  DefaultTerminationSignals();
}

inline void Stop(QProcess& child) {
  if (child.state() == QProcess::NotRunning) return;
  child.terminate();
  if (!child.waitForFinished(3000)) {
    child.kill();
    child.waitForFinished(3000);
  }
}

// The first line a child writes, waiting up to 10 s for it; empty if none came, or if the child
// ended first.
inline QString FirstLine(QProcess& child) {
  QElapsedTimer Waited;
  Waited.start();
  while (!child.canReadLine() && child.state() == QProcess::Running && Waited.elapsed() < 10000)
    child.waitForReadyRead(200);
  return QString::fromLatin1(child.readLine()).trimmed();
}

// Waits up to `timeoutMs` for the program to end; whether it ended with exit code 0.
inline bool EndedCleanly(QProcess& program, int timeoutMs, std::string* how) {
  if (!program.waitForFinished(timeoutMs)) {
    *how = "still running";
    return false;
  }
  const QString Errors = QString::fromLocal8Bit(program.readAllStandardError());
  *how = "exit status " + std::to_string(program.exitStatus()) + ", code " + std::to_string(program.exitCode());
  const bool Report = Errors.contains(QStringLiteral("Sanitizer")) || Errors.contains(QStringLiteral("runtime error"));
  if (Report) *how += ", with a sanitizer report:\n" + Errors.toStdString();
  return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 && !Report;
}

}  // namespace quenlith::testing
