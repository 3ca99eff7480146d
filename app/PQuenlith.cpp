// Program entry: the command line, the application object, the one main window, the message
// loop.
#include <QApplication>

#include "AtSpiGuard.h"
#include "CommandLine.h"
#include "Lifetime.h"
#include "Quenlith.h"

int main(int argc, char* argv[]) {
  quenlith::SetApplicationIdentity();
  if (const auto ExitCode = quenlith::HandleCommandLine(argc, argv)) return *ExitCode;
  // Every argument has been refused or answered above: Qt is given none to act on.
  int QtArgc = 1;
  quenlith::ExitCleanlyWithoutDisplay();
  QApplication Application(QtArgc, argv);
  // Before the held messages go out: once they show, a termination signal ends the loop.
  quenlith::QuitOnTerminationSignals();
  quenlith::DisplayOpened();
  quenlith::SetApplicationIcon();
  quenlith::GuardAccessibilityBridge();
  quenlith::TFQuenlith Window;
  quenlith::FQuenlith = &Window;
  quenlith::QuitWhenDestroyedOutside(Window);
  Window.ShowMaximised();
  return Application.exec();
}
