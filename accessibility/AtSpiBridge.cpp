#include "AtSpiBridge.h"

#include <QtGui/qtguiglobal.h>

// Qt's AT-SPI bridge is there on Unix but for Apple's, and only with QtDBus.
#if defined(QT_FEATURE_accessibility_atspi_bridge) && QT_CONFIG(accessibility_atspi_bridge) && \
    defined(QUENLITH_HAVE_QTDBUS) && !defined(QUENLITH_PORTABLE_FALLBACKS)

#include <QAccessible>
#include <QAccessibleInterface>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QTimer>

#include "Accessibility.h"
#include "AtSpiInterfaces.h"

namespace quenlith {

namespace {

// Where Qt's bridge connects and registers (src/gui/accessible/linux in Qt).
const QString BridgeConnection = QStringLiteral("a11y");
const QString BridgePath = QStringLiteral("/org/a11y/atspi/accessible");
// The bridge names each object by its interface's unique id below BridgePath.
// Qt's bridge before 6.8 sends an object where a name change should carry the name.
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#define QUENLITH_SAY_NAME_CHANGES 1
// The application, as the bridge names it in each event.
const QString BridgeRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
#endif
// GetAttributes' answer, a{ss}.
using AttributeSet = QMap<QString, QString>;
// A call to the program's own objects is answered in the call itself (QtDBus's local loop);
// the bound only keeps a bridge that never answers from holding the guard for ever.
constexpr int OwnCallTimeoutMs = 2000;

QString Text(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

#ifdef QUENLITH_SAY_NAME_CHANGES
QString PathOf(QAccessibleInterface* interface) {
  return BridgePath + QLatin1Char('/') + QString::number(QAccessible::uniqueId(interface));
}
#endif

// Null for the root, a path of another form, or an id no interface has (any more).
QAccessibleInterface* InterfaceAt(const QString& path) {
  if (!path.startsWith(BridgePath + QLatin1Char('/'))) return nullptr;
  bool Ok = false;
  const QAccessible::Id Id = path.sliced(BridgePath.size() + 1).toUInt(&Ok);
  return Ok ? QAccessible::accessibleInterface(Id) : nullptr;
}

// The D-Bus signature of a value as it came in a variant.
QString SignatureOf(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QDBusArgument>()) return value.value<QDBusArgument>().currentSignature();
  const char* Signature = QDBusMetaType::typeToSignature(value.metaType());
  return Signature ? QString::fromLatin1(Signature) : QString();
}

// One interface as introspection data describes it.
QString Describe(const atspi::Interface& interface) {
  QString Xml = QStringLiteral("  <interface name=\"%1\">\n").arg(Text(interface.Name));
  for (const atspi::Property& p : interface.Properties)
    Xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\"/>\n")
               .arg(Text(p.Name), Text(p.Type), p.Writable ? QStringLiteral("readwrite") : QStringLiteral("read"));
  for (const atspi::Method& m : interface.Methods) {
    Xml += QStringLiteral("    <method name=\"%1\">\n").arg(Text(m.Name));
    for (const std::string_view In : atspi::CompleteTypes(m.In))
      Xml += QStringLiteral("      <arg direction=\"in\" type=\"%1\"/>\n").arg(Text(In));
    for (const std::string_view Out : atspi::CompleteTypes(m.Out))
      Xml += QStringLiteral("      <arg direction=\"out\" type=\"%1\"/>\n").arg(Text(Out));
    Xml += QStringLiteral("    </method>\n");
  }
  return Xml + QStringLiteral("  </interface>\n");
}

// Stands in front of Qt's bridge object and lets through only requests that fit the AT-SPI
// interface table: the bridge reads the arguments a method should have without looking
// whether they came, and a request short of one ends the program. What does not fit gets an
// error reply; introspection and GetAll, which the bridge cannot answer safely, are answered
// here from the table and from the bridge's own answers to well-formed calls, and our
// objects' attributes from ObjectAttributes().
class RequestGuard final : public QDBusVirtualObject {
 public:
  RequestGuard(QDBusVirtualObject* bridge, const QDBusConnection& connection)
      : QDBusVirtualObject(bridge), Bridge(bridge), Connection(connection) {}

  // QtDBus asks this only where an Introspect call is not answered in handleMessage; it adds
  // its own properties and introspection interfaces around it.
  QString introspect(const QString& path) const override {
    QString Xml;
    for (const QString& Name : ImplementedBy(path, Connection))
      if (const atspi::Interface* I = atspi::FindInterface(Name.toStdString())) Xml += Describe(*I);
    return Xml;
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (!Bridge) return false;
    const QString InterfaceName = message.interface();
    const QString Member = message.member();
    // A call may leave out its interface; only introspection is unambiguous without one.
    const bool Introspection = InterfaceName.isEmpty() && Member == QLatin1String("Introspect");
    const atspi::Interface* Interface =
        atspi::FindInterface(Introspection ? atspi::IntrospectableInterface : InterfaceName.toStdString());
    if (!Interface)
      return Refuse(message, connection, QDBusError::UnknownInterface,
                    InterfaceName.isEmpty() ? QStringLiteral("%1 needs an interface named").arg(Member)
                                            : QStringLiteral("no interface %1 here").arg(InterfaceName));
    const atspi::Method* Method = atspi::FindMethod(*Interface, Member.toStdString());
    if (!Method)
      return Refuse(message, connection, QDBusError::UnknownMethod,
                    QStringLiteral("no method %1 in %2").arg(Member, Text(Interface->Name)));
    if (message.signature() != Text(Method->In))
      return Refuse(message, connection, QDBusError::InvalidArgs,
                    QStringLiteral("%1.%2 takes (%3), not (%4)")
                        .arg(Text(Interface->Name), Member, Text(Method->In), message.signature()));

    if (Interface->Name == atspi::IntrospectableInterface) return AnswerIntrospect(message, connection);
    if (Interface->Name == atspi::AccessibleInterface && Member == QLatin1String("GetAttributes") &&
        AnswerAttributes(message, connection))
      return true;
    if (Interface->Name == atspi::PropertiesInterface) return HandleProperties(message, connection);
    if (Interface->Name != atspi::AccessibleInterface &&
        !ImplementedBy(message.path(), connection).contains(InterfaceName))
      return Refuse(message, connection, QDBusError::UnknownInterface,
                    QStringLiteral("%1 has no interface %2").arg(message.path(), InterfaceName));
    return Bridge->handleMessage(message, connection);
  }

 private:
  static bool Refuse(const QDBusMessage& message, const QDBusConnection& connection, QDBusError::ErrorType type,
                     const QString& why) {
    connection.send(message.createErrorReply(type, why));
    return true;
  }

  // A well-formed call to the object at `path`, answered by the bridge through this guard.
  static QDBusMessage AskOwn(const QDBusConnection& connection, const QString& path, std::string_view interface,
                             const char* member, const QVariantList& arguments = {}) {
    QDBusMessage Call =
        QDBusMessage::createMethodCall(connection.baseService(), path, Text(interface), QString::fromLatin1(member));
    Call.setArguments(arguments);
    return connection.call(Call, QDBus::Block, OwnCallTimeoutMs);
  }

  // The AT-SPI interfaces of the object at `path` by the bridge's own account; none where
  // there is no object.
  static QStringList ImplementedBy(const QString& path, const QDBusConnection& connection) {
    const QDBusMessage Answer = AskOwn(connection, path, atspi::AccessibleInterface, "GetInterfaces");
    if (Answer.type() != QDBusMessage::ReplyMessage || Answer.arguments().isEmpty()) return {};
    return Answer.arguments().at(0).toStringList();
  }

  // Our objects' attributes, where they have any: Qt 6.4 has no object attributes, and 6.8.2's
  // bridge answers an empty set for those an object gives through Qt's attributes interface.
  // False for any other object, which the bridge answers.
  static bool AnswerAttributes(const QDBusMessage& message, const QDBusConnection& connection) {
    const QHash<QString, QString> Attributes = ObjectAttributes(InterfaceAt(message.path()));
    if (Attributes.isEmpty()) return false;
    AttributeSet Set;
    for (auto A = Attributes.cbegin(); A != Attributes.cend(); ++A) Set.insert(A.key(), A.value());
    connection.send(message.createReply(QVariant::fromValue(Set)));
    return true;
  }

  static bool AnswerIntrospect(const QDBusMessage& message, const QDBusConnection& connection) {
    const QStringList Implemented = ImplementedBy(message.path(), connection);
    QString Xml = QStringLiteral(
        "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
        "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n");
    for (const atspi::Interface& I : atspi::Interfaces())
      if (I.Name == atspi::PropertiesInterface || I.Name == atspi::IntrospectableInterface ||
          Implemented.contains(Text(I.Name)))
        Xml += Describe(I);
    connection.send(message.createReply(Xml + QStringLiteral("</node>\n")));
    return true;
  }

  bool HandleProperties(const QDBusMessage& message, const QDBusConnection& connection) {
    const QVariantList Arguments = message.arguments();
    const QString TargetName = Arguments.at(0).toString();
    const atspi::Interface* Target = atspi::FindInterface(TargetName.toStdString());
    const bool OwnInterface =
        Target && (Target->Name == atspi::PropertiesInterface || Target->Name == atspi::IntrospectableInterface);
    if (!Target || (!OwnInterface && !ImplementedBy(message.path(), connection).contains(TargetName)))
      return Refuse(message, connection, QDBusError::UnknownInterface,
                    QStringLiteral("%1 has no interface %2").arg(message.path(), TargetName));
    if (message.member() == QLatin1String("GetAll")) return AnswerGetAll(message, connection, *Target);

    const QString Name = Arguments.at(1).toString();
    const atspi::Property* Property = atspi::FindProperty(*Target, Name.toStdString());
    if (!Property)
      return Refuse(message, connection, QDBusError::UnknownProperty,
                    QStringLiteral("no property %1 in %2").arg(Name, TargetName));
    if (message.member() == QLatin1String("Set")) {
      if (!Property->Writable)
        return Refuse(message, connection, QDBusError::PropertyReadOnly,
                      QStringLiteral("%1.%2 is read-only").arg(TargetName, Name));
      const QString Given = SignatureOf(Arguments.at(2).value<QDBusVariant>().variant());
      if (Given != Text(Property->Type))
        return Refuse(message, connection, QDBusError::InvalidArgs,
                      QStringLiteral("%1.%2 holds %3, not %4").arg(TargetName, Name, Text(Property->Type), Given));
    }
    return Bridge->handleMessage(message, connection);
  }

  // The bridge takes GetAll for a getter of a property with an empty name, which it reads from
  // an argument GetAll does not have; the answer is put together from its answers to Get.
  static bool AnswerGetAll(const QDBusMessage& message, const QDBusConnection& connection,
                           const atspi::Interface& target) {
    QVariantMap Values;
    for (const atspi::Property& p : target.Properties) {
      const QDBusMessage Answer =
          AskOwn(connection, message.path(), atspi::PropertiesInterface, "Get", {Text(target.Name), Text(p.Name)});
      // Properties the bridge does not have (Qt 6.4 has no Locale, say) are left out.
      if (Answer.type() == QDBusMessage::ReplyMessage && Answer.arguments().size() == 1)
        Values.insert(Text(p.Name), Answer.arguments().at(0).value<QDBusVariant>().variant());
    }
    connection.send(message.createReply(QVariant::fromValue(Values)));
    return true;
  }

  QPointer<QDBusVirtualObject> Bridge;
  QDBusConnection Connection;
};

// Wraps the bridge's object if it is registered and not wrapped yet.
void WrapBridge() {
  QDBusConnection Connection(BridgeConnection);
  if (!Connection.isConnected()) return;
  auto* Registered = qobject_cast<QDBusVirtualObject*>(Connection.objectRegisteredAt(BridgePath));
  if (!Registered || dynamic_cast<RequestGuard*>(Registered)) return;
  Connection.unregisterObject(BridgePath);
  // Owned by the bridge's object, so it goes when the bridge does.
  auto* Guard = new RequestGuard(Registered, Connection);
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
  qDBusRegisterMetaType<AttributeSet>();
  static BridgeWatcher Watcher;
  QAccessible::installActivationObserver(&Watcher);
  if (QAccessible::isActive()) WrapBridge();
}

void SayNameChanged([[maybe_unused]] QObject* object) {
#ifdef QUENLITH_SAY_NAME_CHANGES
  if (!QAccessible::isActive()) return;
  QDBusConnection Connection(BridgeConnection);
  QAccessibleInterface* Interface = QAccessible::queryAccessibleInterface(object);
  if (!Connection.isConnected() || !Interface) return;
  // As the bridge sends its events: kind, two details, the datum, and the application.
  QDBusArgument Application;
  Application.beginStructure();
  Application << Connection.baseService() << QDBusObjectPath(BridgeRoot);
  Application.endStructure();
  QDBusMessage Change = QDBusMessage::createSignal(PathOf(Interface), QStringLiteral("org.a11y.atspi.Event.Object"),
                                                   QStringLiteral("PropertyChange"));
  Change << QStringLiteral("accessible-name") << 0 << 0
         << QVariant::fromValue(QDBusVariant(Interface->text(QAccessible::Name))) << QVariant::fromValue(Application);
  Connection.send(Change);
#endif
}

}  // namespace quenlith

#else

namespace quenlith {

void GuardAccessibilityBridge() {}
void SayNameChanged(QObject*) {}

}  // namespace quenlith

#endif
