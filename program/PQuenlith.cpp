// Program entry: the command line, the application object, the one main window, the message
// loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "AtSpiBridge.h"
#include "CommandLine.h"
#include "Lifetime.h"
#include "Quenlith.h"
#include "SessionBusProbe.h"
#include "StartChecks.h"

int main(int argc, char* argv[]) {
  quenlith::SetApplicationIdentity();
  if (const auto ExitCode = quenlith::HandleCommandLine(argc, argv)) return *ExitCode;
  // Every argument has been refused or answered above: Qt is given none to act on.
  int QtArgc = 1;
  if (const auto ExitCode = quenlith::CheckDescriptors()) return *ExitCode;
  quenlith::ExitCleanlyWithoutDisplay();
  quenlith::KeepOffADeafSessionBus();
  QApplication Application(QtArgc, argv);
  // Before the held messages go out: once they show, a termination signal ends the loop.
  quenlith::QuitOnTerminationSignals();
  quenlith::DisplayOpened();
  if (const auto ExitCode = quenlith::CheckScreen(quenlith::NormalGeometry.size(), quenlith::RasterCanvas::LargestSide)) return *ExitCode;
  quenlith::SetApplicationIcon();
  quenlith::GuardAccessibilityBridge();
  // The main form, the program's one window; the program ends when it closes.
  Application.setQuitOnLastWindowClosed(true);
  quenlith::TFQuenlith FQuenlith;
  quenlith::QuitWhenDestroyedOutside(FQuenlith);
  FQuenlith.ShowMaximised();
  const int ExitCode = Application.exec();
  // Qt 6.4's Wayland client can hang for ever as it stops its two event threads: one told to
  // stop just after the main thread prepared a read for it leaves that read pending, and the
  // other, reading, waits on it while the main thread waits for both. The window is gone and
  // nothing is left to keep, so on Wayland the program ends here, short of that teardown.
  if (QGuiApplication::platformName() == QLatin1String("wayland")) {
    std::fflush(nullptr);
    std::_Exit(ExitCode);
  }
  return ExitCode;
}
