// The window's module: the application object, the one main window, the message loop. The
// executable loads it once the command line has asked for nothing else.
#include "WindowEntry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "Accessibility.h"
#include "Platform.h"
#include "Run.h"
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

// The bytes of a picture in the type its name asks for, or why there are none: drawn with the
// window's font and its user's decimal separator, so that the picture is the window's.
quenlith::EncodedPicture PictureBytes(const quenlith::RecordedSweep& sweep, const quenlith::PictureSettings& picture,
                                      int width) {
  return quenlith::EncodeSweepPicture(
      {sweep, QSize(width, picture.Height), picture.Scale, quenlith::RasterCanvas::LetteringFor(quenlith::WindowFont()),
       quenlith::LocaleDecimalSeparator()},
      *quenlith::PictureTypeOf(picture.Path));
}

// Qt's messages as it writes them, but for its complaint about the runtime folder of a session
// (XDG_RUNTIME_DIR unset, as under cron or a plain root shell): a picture needs none, and a
// script's standard error should say nothing of it.
QtMessageHandler QtWrites = nullptr;
void WithoutRuntimeFolderNoise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: ")) &&
      message.contains(QLatin1String("XDG_RUNTIME_DIR")))
    return;
  QtWrites(type, context, message);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int quenlith_write_picture(
    const quenlith::CommandLineRequest& request, quenlith::PartWatch* watch) {
  [[maybe_unused]] quenlith::WritePictureFunction* const SameType = &quenlith_write_picture;
  // Qt's painter and fonts, and no display: whatever platform the environment names.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QtWrites = qInstallMessageHandler(WithoutRuntimeFolderNoise);
  int QtArgc = 1;
  char Name[] = "quenlith";
  char* QtArgv[] = {Name, nullptr};
  const QGuiApplication Application(QtArgc, QtArgv);
  const quenlith::SweepRunSettings& Settings = *request.Run;
  const quenlith::PictureSettings& Picture = *request.Picture;
  quenlith::RecordedSweep Last;
  const auto Failed = [](const std::string& path, const std::string& why) {
    std::fprintf(stderr, "quenlith: cannot write %s: %s\n",
                 quenlith::Quoted(quenlith::ShownText(path), PATH_MAX).c_str(), why.c_str());
    return 1;
  };
  // Fontconfig reads its configuration and Qt lists every font beside the sweeps, which need
  // neither.
  std::optional<quenlith::FontWarmUp> Fonts(std::in_place, quenlith::WindowFont());
  if (request.Path) {
    const std::string Why = quenlith::WriteOut(
        *request.Path, [&](const quenlith::TextSink& sink) { return quenlith::RunSweeps(Settings, sink, &Last); },
        nullptr, watch);
    if (!Why.empty()) return Failed(*request.Path, Why);
  } else {
    // No numbers are kept: the run makes only the record.
    quenlith::RunSweeps(Settings, nullptr, &Last);
  }
  Fonts.reset();
  const quenlith::EncodedPicture Drawn = PictureBytes(Last, Picture, Settings.Width);
  if (Drawn.Bytes.isEmpty()) return Failed(Picture.Path, Drawn.Failure.toStdString());
  const std::string Why = quenlith::WriteBytes(Drawn.Bytes, Picture.Path, nullptr, watch);
  if (!Why.empty()) return Failed(Picture.Path, Why);
  // Everything is written and in place: the process ends here, short of taking Qt's fonts,
  // platform and libraries apart, which would cost the run a tenth of its time.
  std::fflush(nullptr);
  std::_Exit(0);
}

// One of the two symbols the module exports (the rest are hidden): found by name with dlsym.
extern "C" __attribute__((visibility("default"))) int quenlith_start_window(
    int, char* argv[], const quenlith::CommandLineRequest& request) {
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
  FQuenlith.SetSliders(request.Positions);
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
