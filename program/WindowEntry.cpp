// The window's module: the application object, the one main window, the message loop. The
// executable loads it once the command line has asked for nothing else.
#include "WindowEntry.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

#include "Accessibility.h"
#include "Platform.h"
#include "Window.h"

namespace {

// The application's name and version, as the window system shows them.
void SetApplicationIdentity() {
  QCoreApplication::setApplicationName(QStringLiteral("quenlith"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUENLITH_VERSION));
  QCoreApplication::setOrganizationDomain(QStringLiteral("quenlith.org"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Quenlith"));
  // Ties the window to its installed desktop entry (the name, without ".desktop").
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quenlith.Quenlith"));
}

// The icon every window of the program shows. Needs the application object; set on a window
// already shown, it reaches the window manager as a change of the window's icon property.
void SetApplicationIcon() {
  // The icon theme's copy where one is installed, else the picture compiled into the module.
  QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quenlith.Quenlith"),
                                                  QIcon(QStringLiteral(":/icons/org.quenlith.Quenlith.png"))));
}

}  // namespace

// The one symbol the module exports (the rest are hidden): found by name with dlsym.
extern "C" __attribute__((visibility("default"))) int quenlith_start_window(int, char* argv[],
                                                                            const quenlith::CommandLineRequest&) {
  // The executable calls it through this type: a change on one side fails to build.
  [[maybe_unused]] quenlith::StartWindowFunction* const SameType = &quenlith_start_window;
  SetApplicationIdentity();
  // Every argument has been refused or answered before: Qt is given none to act on.
  int QtArgc = 1;
  if (const auto ExitCode = quenlith::CheckDescriptors()) return *ExitCode;
  quenlith::ExitCleanlyWithoutDisplay();
  quenlith::KeepOffADeafSessionBus();
  quenlith::SendPicturesThroughTheConnection();
  QApplication Application(QtArgc, argv);
  // Before the held messages go out: once they show, a termination signal ends the loop.
  quenlith::QuitOnTerminationSignals();
  quenlith::DisplayOpened();
  // Beside everything up to the first paint, which is the first to need a font.
  const quenlith::FontWarmUp Fonts(quenlith::WindowFont());
  if (const auto ExitCode = quenlith::CheckScreen(quenlith::NormalSize, quenlith::RasterCanvas::LargestSide))
    return *ExitCode;
  quenlith::GuardAccessibilityBridge();
  // The main form, the program's one window; the program ends when it closes.
  Application.setQuitOnLastWindowClosed(true);
  quenlith::TFQuenlith FQuenlith;
  quenlith::QuitWhenDestroyedOutside(FQuenlith);
  FQuenlith.ShowMaximised();
  // Only now: the theme's look-up and the picture's decoding (some 8 ms) run while the window
  // manager maps the window, rather than before it is even asked to.
  SetApplicationIcon();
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
