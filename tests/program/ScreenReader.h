#pragma once
// Reads the program's accessibility tree over AT-SPI, as a screen reader does, for the
// real-window suites on any display server.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <optional>
#include <string>
#include <vector>

#include "RealWindowSupport.h"

namespace quenlith::realwindow {

// One object of the accessibility tree, as AT-SPI names it: the bus name of its application
// and its object path.
struct AccessibleRef {
  QString Service;
  QString Path;
};

// Reads the accessibility tree over AT-SPI the way a screen reader does: plain D-Bus calls on
// the accessibility bus that at-spi2-core's launcher brings up for the session.
class ScreenReader {
 public:
  ~ScreenReader() {
    if (Connected) QDBusConnection::disconnectFromBus(QStringLiteral("quenlith-a11y"));
    if (SessionConnected) QDBusConnection::disconnectFromBus(QStringLiteral("quenlith-session"));
    Stop(SessionBus);
  }

  // A session bus of its own, as dbus-run-session would give; at-spi2-core's services start on
  // it when first asked. Empty on success, else what failed.
  std::string Start(const QProcessEnvironment& display) {
    if (!RuntimeDir.isValid()) return "no runtime directory";
    Environment = display;
    // The launcher puts the accessibility bus's socket here, apart from any other session's.
    Environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeDir.path());
    SessionBus.setProcessEnvironment(Environment);
    SessionBus.setChildProcessModifier(DieWithParent);
    SessionBus.setProcessChannelMode(QProcess::SeparateChannels);
    SessionBus.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!SessionBus.waitForStarted(5000)) return "dbus-daemon did not start";
    const QString SessionAddress = FirstLine(SessionBus);
    if (SessionAddress.isEmpty()) return "dbus-daemon gave no address";
    Environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), SessionAddress);
    NeedApplication();
    const QDBusConnection Session = QDBusConnection::connectToBus(SessionAddress, QStringLiteral("quenlith-session"));
    SessionConnected = true;
    if (!Session.isConnected()) return "no connection to the session bus";
    // What a reader asks first: where the accessibility bus is.
    const QDBusMessage Reply = Session.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 10000);
    if (Reply.type() != QDBusMessage::ReplyMessage || Reply.arguments().isEmpty())
      return "no accessibility bus: " + Reply.errorMessage().toStdString();
    Address = Reply.arguments().at(0).toString();
    Bus = QDBusConnection::connectToBus(Address, QStringLiteral("quenlith-a11y"));
    Connected = true;
    if (!Bus.isConnected()) return "no connection to the accessibility bus";
    return {};
  }

  // The applications the registry knows.
  std::vector<AccessibleRef> Applications() {
    return Children({QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")});
  }

  // The registered application of that name, waiting up to `timeoutMs` for it to register.
  std::optional<AccessibleRef> Application(const QString& name, int timeoutMs) {
    std::optional<AccessibleRef> Found;
    PollUntil(
        [&] {
          for (const AccessibleRef& App : Applications())
            if (!Found && Property(App, "Accessible", "Name").toString() == name) Found = App;
          return Found.has_value();
        },
        timeoutMs, 100);
    return Found;
  }

  std::vector<AccessibleRef> Children(const AccessibleRef& of) {
    std::vector<AccessibleRef> Result;
    const QDBusMessage Reply = Call(of, "Accessible", "GetChildren");
    if (Reply.type() != QDBusMessage::ReplyMessage || Reply.arguments().isEmpty()) return Result;
    const QDBusArgument List = Reply.arguments().at(0).value<QDBusArgument>();
    List.beginArray();
    while (!List.atEnd()) {
      AccessibleRef Child;
      QDBusObjectPath Path;
      List.beginStructure();
      List >> Child.Service >> Path;
      List.endStructure();
      Child.Path = Path.path();
      Result.push_back(Child);
    }
    List.endArray();
    return Result;
  }

  // Every object below `root`, depth first.
  std::vector<AccessibleRef> Descendants(const AccessibleRef& root, int depth = 6) {
    std::vector<AccessibleRef> Result;
    if (depth == 0) return Result;
    for (const AccessibleRef& Child : Children(root)) {
      Result.push_back(Child);
      for (const AccessibleRef& Below : Descendants(Child, depth - 1)) Result.push_back(Below);
    }
    return Result;
  }

  // Asks the registry for an event, as a reader does for what it speaks: applications send
  // only the events someone listens for. Empty when the registry took it, else its last error.
  // The registry is started on the first call to it and may refuse calls while it comes up.
  std::string Listen(const QString& event) {
    QDBusMessage Message = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
    Message.setArguments({event, QStringList(), QString()});
    QDBusMessage Reply;
    const bool Taken = PollUntil(
        [&] {
          Reply = Bus.call(Message, QDBus::Block, 5000);
          return Reply.type() == QDBusMessage::ReplyMessage;
        },
        20000, 100);
    return Taken ? std::string() : (Reply.errorName() + QStringLiteral(": ") + Reply.errorMessage()).toStdString();
  }

  QString RoleName(const AccessibleRef& of) {
    const QDBusMessage Reply = Call(of, "Accessible", "GetRoleName");
    return Reply.arguments().isEmpty() ? QString() : Reply.arguments().at(0).toString();
  }

  // Whether the object has the keyboard focus, as a reader learns it: the FOCUSED bit (12) of
  // the two words of state bits.
  bool Focused(const AccessibleRef& of) {
    const QDBusMessage Reply = Call(of, "Accessible", "GetState");
    if (Reply.type() != QDBusMessage::ReplyMessage || Reply.arguments().isEmpty()) return false;
    QList<uint> Words;
    Reply.arguments().at(0).value<QDBusArgument>() >> Words;
    return !Words.isEmpty() && (Words.at(0) & (1u << 12)) != 0;
  }

  // A property of one of the org.a11y.atspi interfaces; invalid when it has none.
  QVariant Property(const AccessibleRef& of, const char* interface, const char* name) {
    const QDBusMessage Reply = Call(of, nullptr, "Get", {QStringLiteral("org.a11y.atspi.") + QLatin1String(interface),
                                                        QString::fromLatin1(name)});
    if (Reply.type() != QDBusMessage::ReplyMessage || Reply.arguments().isEmpty()) return {};
    return Reply.arguments().at(0).value<QDBusVariant>().variant();
  }

  // Any method of any interface, the interface named in full, with the arguments as they come
  // whatever the method takes.
  QDBusMessage Request(const AccessibleRef& of, const QString& interface, const QString& method,
                       const QVariantList& arguments = {}) {
    QDBusMessage Message = QDBusMessage::createMethodCall(of.Service, of.Path, interface, method);
    Message.setArguments(arguments);
    return Bus.call(Message, QDBus::Block, 5000);
  }

  QProcessEnvironment Environment;
  QString Address;  // of the accessibility bus

 private:
  // A method of org.a11y.atspi.`interface`, or of the properties interface when null.
  QDBusMessage Call(const AccessibleRef& of, const char* interface, const char* method,
                    const QVariantList& arguments = {}) {
    const QString Interface = interface ? QStringLiteral("org.a11y.atspi.") + QLatin1String(interface)
                                        : QStringLiteral("org.freedesktop.DBus.Properties");
    return Request(of, Interface, QString::fromLatin1(method), arguments);
  }

  QTemporaryDir RuntimeDir;
  QProcess SessionBus;
  QDBusConnection Bus{QString()};
  bool Connected = false, SessionConnected = false;
};

}  // namespace quenlith::realwindow
