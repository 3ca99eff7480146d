#include "AtSpiGuard.h"

#include <QtGui/qtguiglobal.h>

// Qt's AT-SPI bridge is there on Unix but for Apple's, and only with QtDBus.
#if defined(QT_FEATURE_accessibility_atspi_bridge) && QT_CONFIG(accessibility_atspi_bridge) && \
    defined(QUENLITH_HAVE_QTDBUS) && !defined(QUENLITH_PORTABLE_FALLBACKS)

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QTimer>

namespace quenlith {

namespace {

// Where Qt's bridge connects and registers (src/gui/accessible/linux in Qt).
const QString BridgeConnection = QStringLiteral("a11y");
const QString BridgePath = QStringLiteral("/org/a11y/atspi/accessible");

class PropertiesGuard final : public QDBusVirtualObject {
 public:
  explicit PropertiesGuard(QDBusVirtualObject* bridge) : QDBusVirtualObject(bridge), Bridge(bridge) {}

  QString introspect(const QString& path) const override { return Bridge ? Bridge->introspect(path) : QString(); }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (!Bridge) return false;
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && message.arguments().size() < 2) {
      connection.send(message.createErrorReply(
          QDBusError::NotSupported, QStringLiteral("%1 is not supported here; ask for one property with Get").arg(message.member())));
      return true;
    }
    return Bridge->handleMessage(message, connection);
  }

 private:
  QPointer<QDBusVirtualObject> Bridge;
};

// Wraps the bridge's object if it is registered and not wrapped yet.
void WrapBridge() {
  QDBusConnection Connection(BridgeConnection);
  if (!Connection.isConnected()) return;
  auto* Registered = qobject_cast<QDBusVirtualObject*>(Connection.objectRegisteredAt(BridgePath));
  if (!Registered || dynamic_cast<PropertiesGuard*>(Registered)) return;
  Connection.unregisterObject(BridgePath);
  // Owned by the bridge's object, so it goes when the bridge does.
  auto* Guard = new PropertiesGuard(Registered);
  if (!Connection.registerVirtualObject(BridgePath, Guard, QDBusConnection::SubPath)) {
    // Put the bridge back as it was rather than leave assistive technology with nothing.
    delete Guard;
    Connection.registerVirtualObject(BridgePath, Registered, QDBusConnection::SubPath);
  }
}

// The bridge registers its object right after it turns accessibility on, and again if a
// reader turns it off and on; each time, the wrap follows from the event loop.
class BridgeWatcher final : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override {
    if (active) QTimer::singleShot(0, [] { WrapBridge(); });
  }
};

}  // namespace

void GuardAccessibilityBridge() {
  static BridgeWatcher Watcher;
  QAccessible::installActivationObserver(&Watcher);
  if (QAccessible::isActive()) WrapBridge();
}

}  // namespace quenlith

#else

namespace quenlith {

void GuardAccessibilityBridge() {}

}  // namespace quenlith

#endif
