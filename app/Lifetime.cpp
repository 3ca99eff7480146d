#include "Lifetime.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define QUENLITH_HAVE_XCB 1
#endif

namespace quenlith {

namespace {

QtMessageHandler QtHandler = nullptr;

void FatalMeansNoDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (QtHandler) QtHandler(type, context, message);
    return;
  }
  // Qt's own fatal text here suggests reinstalling, which never helps: say what does.
  const char* Display = std::getenv("DISPLAY");
  if (Display && *Display)
    std::fprintf(stderr, "quenlith: cannot open the display \"%s\".\n", Display);
  else
    std::fprintf(stderr, "quenlith: no display to open (DISPLAY is not set).\n");
  std::fprintf(stderr,
               "Start it from a desktop session, or under a virtual X server: xvfb-run -a quenlith\n");
  std::fflush(stderr);
  std::_Exit(EXIT_FAILURE);
}

// The signal handler only writes a byte; the loop reads it and quits between two ticks.
int SignalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char Byte = 1;
  [[maybe_unused]] const auto Ignored = write(SignalPipe[1], &Byte, 1);
}

#ifdef QUENLITH_HAVE_XCB
// A child of the window: it goes with it, and taking itself out of the application's filters
// is the base class's destructor's work.
class DestroyWatch final : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit DestroyWatch(QWidget& window) : QObject(&window), Window(window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* Event = static_cast<const xcb_generic_event_t*>(message);
    if ((Event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
    const auto* Destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    // winId() would create a native window if there were none; only ask when there is one.
    if (Window.internalWinId() != 0 && Destroyed->window == static_cast<xcb_window_t>(Window.internalWinId()))
      QCoreApplication::quit();
    return false;
  }

 private:
  QWidget& Window;
};
#endif

}  // namespace

void ExitCleanlyWithoutDisplay() { QtHandler = qInstallMessageHandler(FatalMeansNoDisplay); }

void DisplayOpened() { qInstallMessageHandler(QtHandler); }

void QuitOnTerminationSignals() {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0) return;
  auto* Notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(Notifier, &QSocketNotifier::activated, Notifier, [] {
    char Bytes[16];
    [[maybe_unused]] const auto Ignored = read(SignalPipe[0], Bytes, sizeof Bytes);
    QCoreApplication::quit();
  });
  struct sigaction Action {};
  Action.sa_handler = OnTerminationSignal;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;
  for (const int Signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(Signal, &Action, nullptr);
}

void QuitWhenDestroyedOutside([[maybe_unused]] QWidget& window) {
#ifdef QUENLITH_HAVE_XCB
  new DestroyWatch(window);
#endif
}

}  // namespace quenlith
