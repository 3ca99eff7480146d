#include "Lifetime.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "SignalPipe.h"
#include "StartFailure.h"

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define QUENLITH_HAVE_XCB 1
#endif

namespace quenlith {

namespace {

QtMessageHandler QtHandler = nullptr;
// Messages can come from any thread while the application object is made.
std::mutex HeldLock;
std::vector<LoggedMessage> Held;

void Pass(const LoggedMessage& m) {
  if (QtHandler) {
    QtHandler(m.Type, m.Context(), m.Text);
  } else {
    std::fprintf(stderr, "%s\n", qFormatLogMessage(m.Type, m.Context(), m.Text).toLocal8Bit().constData());
  }
}

void HoldUntilOpened(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const std::lock_guard Lock(HeldLock);
  if (type != QtFatalMsg) {
    Held.push_back(LoggedMessage::Of(type, context, message));
    return;
  }
  std::fputs(ExplainFailedStart(Held, LoggedMessage::Of(type, context, message)).toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
  std::_Exit(EXIT_FAILURE);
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

void ExitCleanlyWithoutDisplay() { QtHandler = qInstallMessageHandler(HoldUntilOpened); }

void DisplayOpened() {
  qInstallMessageHandler(QtHandler);
  std::vector<LoggedMessage> Opened;
  {
    const std::lock_guard Lock(HeldLock);
    Opened.swap(Held);
  }
  for (const LoggedMessage& m : Opened) Pass(m);
}

void QuitOnTerminationSignals() {
  OnTerminationSignals([] { QCoreApplication::quit(); });
}

void QuitWhenDestroyedOutside([[maybe_unused]] QWidget& window) {
#ifdef QUENLITH_HAVE_XCB
  new DestroyWatch(window);
#endif
}

}  // namespace quenlith
