#include "StartFailure.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace quenlith {

namespace {

// A platform plugin Qt tried, as its plugin loader reported it.
struct Attempt {
  QString Platform;
  bool Installed;  // found, but it could not start
};

// What one attempt lacked (empty when the log does not say) and what to do about it (empty when
// another attempt's advice covers it).
struct Finding {
  QString Missing;
  QString Remedy;
};

QString Environment(const char* name) { return qEnvironmentVariable(name); }

bool IsWayland(const QString& platform) { return platform.startsWith(QLatin1String("wayland")); }

// The plugin loader names each platform it gives up on: "Could not find the Qt platform plugin
// "x" in ..." when there is none, "Could not load ... "x" ... even though it was found" when
// it would not start.
std::vector<Attempt> Attempts(const std::vector<LoggedMessage>& log) {
  static const QRegularExpression Named(QStringLiteral("platform plugin \"([^\"]+)\""));
  std::vector<Attempt> Result;
  for (const LoggedMessage& m : log) {
    if (m.Category != "qt.qpa.plugin") continue;
    const QRegularExpressionMatch Match = Named.match(m.Text);
    if (!Match.hasMatch()) continue;
    if (m.Text.contains(QLatin1String("could not find"), Qt::CaseInsensitive))
      Result.push_back({Match.captured(1), false});
    else if (m.Text.contains(QLatin1String("even though it was found"), Qt::CaseInsensitive))
      Result.push_back({Match.captured(1), true});
  }
  return Result;
}

// The xcb plugin says so under its own category when it cannot connect to the X server.
bool XConnectFailed(const std::vector<LoggedMessage>& log) {
  for (const LoggedMessage& m : log)
    if (m.Category == "qt.qpa.xcb" && m.Text.contains(QLatin1String("connect"), Qt::CaseInsensitive)) return true;
  return false;
}

// Qt ends its fatal message with the platforms it has, "Available platform plugins are: a, b.".
QString Installed(const QString& fatal) {
  static const QRegularExpression List(QStringLiteral("Available platform plugins are:\\s*([^\\n]*?)\\.?\\s*$"),
                                       QRegularExpression::MultilineOption);
  const QRegularExpressionMatch Match = List.match(fatal);
  return Match.hasMatch() ? Match.captured(1).trimmed() : QString();
}

// Commands end their line bare, so that they can be copied as they are.
const QString VirtualX = QStringLiteral("under a virtual X server: xvfb-run -a quenlith");

Finding X(bool connectFailed) {
  const QString Display = Environment("DISPLAY");
  if (Display.isEmpty())
    return {QStringLiteral("no X display to open: DISPLAY is not set"), QStringLiteral("Start it from a desktop session, or ") + VirtualX};
  if (!connectFailed) return {};
  return {QStringLiteral("cannot connect to the X display \"%1\": no X server answers there, or it refuses this user").arg(Display),
          QStringLiteral("Start it with DISPLAY naming a running X server that lets you in, or ") + VirtualX};
}

// libwayland looks for the compositor's socket at WAYLAND_DISPLAY when that is a path, else
// under XDG_RUNTIME_DIR, by the name WAYLAND_DISPLAY gives or wayland-0. When X was tried
// after it, what to do is X's advice.
Finding Wayland(bool xTriedToo) {
  const QString Remedy = xTriedToo ? QString() : QStringLiteral("Start it inside a Wayland session, or on X: QT_QPA_PLATFORM=xcb quenlith");
  // Qt goes to Wayland unasked when the session says it is one.
  const QString Session = Environment("QT_QPA_PLATFORM").isEmpty() && Environment("XDG_SESSION_TYPE") == QLatin1String("wayland")
                              ? QStringLiteral(", though XDG_SESSION_TYPE=wayland says this is a Wayland session")
                              : QString();
  const QString Named = Environment("WAYLAND_DISPLAY");
  const QString Socket = Named.isEmpty() ? QStringLiteral("wayland-0") : Named;
  QString Path = Socket;
  if (!Socket.startsWith(QLatin1Char('/'))) {
    const QString RuntimeDir = Environment("XDG_RUNTIME_DIR");
    if (RuntimeDir.isEmpty())
      return {QStringLiteral("no Wayland compositor to connect to%1: XDG_RUNTIME_DIR, where its socket \"%2\" would be, is not set")
                  .arg(Session, Socket),
              Remedy};
    Path = RuntimeDir + QLatin1Char('/') + Socket;
  }
  if (QFileInfo::exists(Path)) return {};
  return {QStringLiteral("no Wayland compositor%1: nothing at \"%2\" (%3)")
              .arg(Session, Path, Named.isEmpty() ? QStringLiteral("WAYLAND_DISPLAY is not set") : QStringLiteral("WAYLAND_DISPLAY=") + Named),
          Remedy};
}

Finding NotInstalled(const QString& platform, const QString& installed) {
  if (IsWayland(platform))
    return {QStringLiteral("Qt's Wayland platform plugin \"%1\" is not installed").arg(platform),
            QStringLiteral("Install it (on Debian: sudo apt install qt6-wayland), or run on X: QT_QPA_PLATFORM=xcb quenlith")};
  const QString Chosen = Environment("QT_QPA_PLATFORM");
  const QString Others = installed.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(installed);
  if (Chosen.isEmpty())
    return {QStringLiteral("Qt's platform plugin \"%1\" is not installed").arg(platform),
            QStringLiteral("Install it, or set QT_QPA_PLATFORM to a platform that is installed%1.").arg(Others)};
  return {QStringLiteral("there is no Qt platform plugin \"%1\" (QT_QPA_PLATFORM=%2)").arg(platform, Chosen),
          QStringLiteral("Set QT_QPA_PLATFORM to a platform that is installed%1, or unset it.").arg(Others)};
}

Finding Explain(const Attempt& a, const std::vector<Attempt>& all, bool connectFailed, const QString& installed) {
  if (!a.Installed) return NotInstalled(a.Platform, installed);
  if (a.Platform == QLatin1String("xcb")) return X(connectFailed);
  if (IsWayland(a.Platform)) {
    const bool XTriedToo = std::any_of(all.begin(), all.end(), [](const Attempt& o) { return o.Platform == QLatin1String("xcb"); });
    return Wayland(XTriedToo);
  }
  return {};
}

// As Qt's own handler would print it, on one line or more, without the blank line some end in.
QString Formatted(const LoggedMessage& m) {
  QString Text = qFormatLogMessage(m.Type, m.Context(), m.Text);
  while (Text.endsWith(QLatin1Char('\n'))) Text.chop(1);
  return Text + QLatin1Char('\n');
}

}  // namespace

QString ExplainFailedStart(const std::vector<LoggedMessage>& before, const LoggedMessage& fatal) {
  const std::vector<Attempt> Tried = Attempts(before);
  const bool ConnectFailed = XConnectFailed(before);
  const QString Available = Installed(fatal.Text);

  std::vector<Finding> Findings;
  for (const Attempt& a : Tried) Findings.push_back(Explain(a, Tried, ConnectFailed, Available));
  const bool Understood = !Findings.empty() &&
                          std::none_of(Findings.begin(), Findings.end(), [](const Finding& f) { return f.Missing.isEmpty(); });
  QString Text;
  if (Understood) {
    QStringList Remedies;
    for (const Finding& f : Findings) {
      Text += QStringLiteral("quenlith: %1.\n").arg(f.Missing);
      if (!f.Remedy.isEmpty() && !Remedies.contains(f.Remedy)) Remedies << f.Remedy;
    }
    for (const QString& r : Remedies) Text += r + QLatin1Char('\n');
    return Text;
  }

  // Qt's account as it stands, but for the plugin loader's guess at a missing xcb library
  // when the log shows that the X server itself was not there.
  const bool NoXServer = ConnectFailed || Environment("DISPLAY").isEmpty();
  for (const LoggedMessage& m : before) {
    if (NoXServer && m.Category == "qt.qpa.plugin" && m.Text.contains(QLatin1String("xcb-cursor"))) continue;
    Text += Formatted(m);
  }
  Text += Formatted(fatal);
  QStringList Platforms;
  for (const Attempt& a : Tried)
    if (!Platforms.contains(a.Platform)) Platforms << a.Platform;
  if (Platforms.isEmpty() && !Environment("QT_QPA_PLATFORM").isEmpty()) Platforms << Environment("QT_QPA_PLATFORM");
  if (Platforms.isEmpty())
    Text += QStringLiteral("quenlith: cannot open a window; Qt's messages above say why.\n");
  else
    Text += QStringLiteral("quenlith: cannot open a window on the Qt platform \"%1\"; Qt's messages above say why.\n")
                .arg(Platforms.join(QStringLiteral("\" or \"")));
  return Text;
}

}  // namespace quenlith
