// The built program started where it cannot open a window: what it says is missing, what to
// do, exit code 1 and no core; and, where it can (offscreen), that Qt's warnings on the way
// still show and that a termination signal ends it cleanly. Needs no display of any kind.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

// The program under test: the build's own, or another build or an installed copy named by
// QUENLITH_PROGRAM.
QString ProgramPath() {
  const QString Chosen = qEnvironmentVariable("QUENLITH_PROGRAM");
  return Chosen.isEmpty() ? QStringLiteral(QUENLITH_PROGRAM) : Chosen;
}

QString PlatformPlugins() { return QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"); }

// An X display number no server has taken: no socket and no lock file for it.
QString FreeDisplay() {
  int n = 99;
  while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
    ++n;
  return QStringLiteral(":%1").arg(n);
}

struct Setting {
  const char* Name;
  QString Value;  // null: unset
};

// A process environment with nothing of the caller's window system in it, then `settings`.
QProcessEnvironment Environment(const std::vector<Setting>& settings) {
  QProcessEnvironment Result = QProcessEnvironment::systemEnvironment();
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR", "QT_MESSAGE_PATTERN",
                           "QT_LOGGING_RULES", "QT_QPA_PLATFORM_PLUGIN_PATH"})
    Result.remove(QString::fromLatin1(Name));
  Result.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  for (const Setting& s : settings)
    if (!s.Value.isNull()) Result.insert(QString::fromLatin1(s.Name), s.Value);
  return Result;
}

void Start(QProcess& program, const QString& path, const QProcessEnvironment& environment) {
  program.setProcessEnvironment(environment);
#ifdef __linux__
  // The program dies with the test, even when that is killed on a timeout.
  program.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
  program.start(path, {});
}

// A copy of the program in a directory of its own whose qt.conf gives it a plugin directory
// with the offscreen platform and nothing else, as on a system with no other plugin installed.
QString WithOffscreenPluginOnly(const QTemporaryDir& directory) {
  const QString Copy = directory.filePath(QStringLiteral("quenlith"));
  if (!QFile::copy(ProgramPath(), Copy)) return {};
  QDir(directory.path()).mkpath(QStringLiteral("plugins/platforms"));
  const QString Offscreen = QStringLiteral("libqoffscreen.so");
  if (!QFile::link(PlatformPlugins() + QLatin1Char('/') + Offscreen, directory.filePath(QStringLiteral("plugins/platforms/")) + Offscreen))
    return {};
  QFile Conf(directory.filePath(QStringLiteral("qt.conf")));
  if (!Conf.open(QIODevice::WriteOnly) || Conf.write("[Paths]\nPlugins = plugins\n") < 0) return {};
  return Copy;
}

struct Failure {
  const char* Name;
  std::vector<Setting> Settings;
  std::vector<QString> Says;
  bool Explained;              // our account alone, none of Qt's messages
  bool OffscreenOnly = false;  // started as a copy that finds no platform plugin but offscreen
};

TEST(StartupMessage, NamesWhatIsMissingAndWhatToDo) {
  QTemporaryDir RuntimeDir;  // an XDG_RUNTIME_DIR with no compositor in it
  ASSERT_TRUE(RuntimeDir.isValid());
  {
    // Something in the socket's place, as a compositor that has gone leaves it: libwayland's
    // connect is refused.
    QFile Stale(RuntimeDir.filePath(QStringLiteral("wayland-stale")));
    ASSERT_TRUE(Stale.open(QIODevice::WriteOnly));
  }
  const QString Runtime = RuntimeDir.path();
  const QString NoServer = FreeDisplay();
  const QString VirtualX = QStringLiteral("under a virtual X server: xvfb-run -a quenlith\n");

  const Failure Failures[] = {
      {"nothing set: Qt's default, X, with no DISPLAY",
       {},
       {QStringLiteral("quenlith: no X display to open: DISPLAY is not set.\n"), QStringLiteral("Start it from a desktop session, or ") + VirtualX},
       true},
      {"X asked for with no DISPLAY",
       {{"QT_QPA_PLATFORM", QStringLiteral("xcb")}},
       {QStringLiteral("quenlith: no X display to open: DISPLAY is not set.\n"), VirtualX},
       true},
      {"DISPLAY of no server",
       {{"DISPLAY", NoServer}},
       {QStringLiteral("quenlith: cannot connect to the X display \"%1\": no X server answers there, or it refuses this user.\n").arg(NoServer),
        QStringLiteral("Start it with DISPLAY naming a running X server that lets you in, or ") + VirtualX},
       true},
      {"Wayland asked for, no compositor at WAYLAND_DISPLAY",
       {{"QT_QPA_PLATFORM", QStringLiteral("wayland")}, {"XDG_RUNTIME_DIR", Runtime}, {"WAYLAND_DISPLAY", QStringLiteral("wayland-7")}},
       {QStringLiteral("quenlith: no Wayland compositor: nothing at \"%1/wayland-7\" (WAYLAND_DISPLAY=wayland-7).\n").arg(Runtime),
        QStringLiteral("Start it inside a Wayland session, or on X: QT_QPA_PLATFORM=xcb quenlith\n")},
       true},
      {"Wayland asked for, WAYLAND_DISPLAY not set",
       {{"QT_QPA_PLATFORM", QStringLiteral("wayland")}, {"XDG_RUNTIME_DIR", Runtime}},
       {QStringLiteral("quenlith: no Wayland compositor: nothing at \"%1/wayland-0\" (WAYLAND_DISPLAY is not set).\n").arg(Runtime)},
       true},
      {"Wayland asked for, no XDG_RUNTIME_DIR",
       {{"QT_QPA_PLATFORM", QStringLiteral("wayland")}, {"WAYLAND_DISPLAY", QStringLiteral("wayland-7")}},
       {QStringLiteral("quenlith: no Wayland compositor to connect to: XDG_RUNTIME_DIR, where its socket \"wayland-7\" would be, is not set.\n")},
       true},
      {"a Wayland session with neither a compositor nor X",
       {{"XDG_SESSION_TYPE", QStringLiteral("wayland")}, {"XDG_RUNTIME_DIR", Runtime}},
       {QStringLiteral("quenlith: no Wayland compositor, though XDG_SESSION_TYPE=wayland says this is a Wayland session: nothing at "
                       "\"%1/wayland-0\" (WAYLAND_DISPLAY is not set).\n")
            .arg(Runtime),
        QStringLiteral("quenlith: no X display to open: DISPLAY is not set.\n"), VirtualX},
       true},
      // Qt 6.8 tries Wayland first where WAYLAND_DISPLAY is set, then X; Qt 6.4 only X.
      {"WAYLAND_DISPLAY of no compositor, no DISPLAY",
       {{"XDG_RUNTIME_DIR", Runtime}, {"WAYLAND_DISPLAY", QStringLiteral("wayland-7")}},
       {QStringLiteral("quenlith: no X display to open: DISPLAY is not set.\n"), VirtualX},
       true},
      {"a platform Qt does not have",
       {{"QT_QPA_PLATFORM", QStringLiteral("bogus")}},
       {QStringLiteral("quenlith: there is no Qt platform plugin \"bogus\" (QT_QPA_PLATFORM=bogus).\n"),
        QStringLiteral("Set QT_QPA_PLATFORM to a platform that is installed ("), QStringLiteral("offscreen"), QStringLiteral("), or unset it.\n")},
       true},
      {"Wayland asked for, its plugin not installed",
       {{"QT_QPA_PLATFORM", QStringLiteral("wayland")}, {"XDG_RUNTIME_DIR", Runtime}},
       {QStringLiteral("quenlith: Qt's Wayland platform plugin \"wayland\" is not installed.\n"),
        QStringLiteral("Install it (on Debian: sudo apt install qt6-wayland), or run on X: QT_QPA_PLATFORM=xcb quenlith\n")},
       true,
       true},
      {"X by default, its plugin not installed",
       {},
       {QStringLiteral("quenlith: Qt's platform plugin \"xcb\" is not installed.\n"),
        QStringLiteral("Install it, or set QT_QPA_PLATFORM to a platform that is installed (offscreen).\n")},
       true,
       true},
      // A socket that refuses is beyond what the environment tells: Qt's own account, summed up.
      {"Wayland asked for, a stale socket",
       {{"QT_QPA_PLATFORM", QStringLiteral("wayland")}, {"XDG_RUNTIME_DIR", Runtime}, {"WAYLAND_DISPLAY", QStringLiteral("wayland-stale")}},
       {QStringLiteral("no Qt platform plugin could be initialized"),
        QStringLiteral("\nquenlith: cannot open a window on the Qt platform \"wayland\"; Qt's messages above say why.\n")},
       false},
      // And where X was tried after it, without Qt's guess at an xcb library (Qt 6.8's).
      {"a Wayland session with a stale socket, no DISPLAY",
       {{"XDG_SESSION_TYPE", QStringLiteral("wayland")}, {"XDG_RUNTIME_DIR", Runtime}, {"WAYLAND_DISPLAY", QStringLiteral("wayland-stale")}},
       {QStringLiteral("no Qt platform plugin could be initialized"),
        QStringLiteral("\nquenlith: cannot open a window on the Qt platform \"wayland\" or \"xcb\"; Qt's messages above say why.\n")},
       false},
  };
  for (const Failure& f : Failures) {
    SCOPED_TRACE(f.Name);
    QTemporaryDir Alone;
    const QString Path = f.OffscreenOnly ? WithOffscreenPluginOnly(Alone) : ProgramPath();
    ASSERT_FALSE(Path.isEmpty()) << "could not set up a copy of the program with the offscreen plugin only";
    QProcess Program;
    Start(Program, Path, Environment(f.Settings));
    ASSERT_TRUE(Program.waitForFinished(20000)) << "still running";
    const QString Errors = QString::fromLocal8Bit(Program.readAllStandardError());
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit) << "ended by a signal:\n" << Errors.toStdString();
    EXPECT_EQ(Program.exitCode(), 1) << Errors.toStdString();
    for (const QString& s : f.Says) EXPECT_TRUE(Errors.contains(s)) << "no \"" << s.toStdString() << "\" in:\n" << Errors.toStdString();
    // Never Qt's guess at a missing xcb library, which is beside the point here; and where our
    // account says it all, none of Qt's messages, its advice to reinstall among them.
    std::vector<const char*> Never = {"xcb-cursor"};
    if (f.Explained) Never.insert(Never.end(), {"Reinstalling", "qt.qpa."});
    for (const char* n : Never) EXPECT_FALSE(Errors.contains(QLatin1String(n))) << n << " in:\n" << Errors.toStdString();
  }
}

// Qt's warning for a platform it could not start, which it then got past; it reaches standard
// error once the application object is made, after the termination signals are set to end
// the loop.
const char* const SkippedPlatform = "\"nonesuch\"";

// Starts the program on offscreen after a platform that does not exist, and waits for Qt's
// warning about that one; empty on success, else what failed.
std::string StartPastAMissingPlatform(QProcess& program, QString* errors) {
  Start(program, ProgramPath(), Environment({{"QT_QPA_PLATFORM", QStringLiteral("nonesuch;offscreen")}}));
  if (!program.waitForStarted(5000)) return "the program did not start";
  QElapsedTimer Waited;
  Waited.start();
  while (!errors->contains(QLatin1String(SkippedPlatform))) {
    if (program.state() == QProcess::NotRunning || Waited.elapsed() > 20000)
      return "no warning about the missing platform; standard error:\n" + errors->toStdString();
    program.waitForReadyRead(200);
    *errors += QString::fromLocal8Bit(program.readAllStandardError());
  }
  return {};
}

TEST(StartupMessage, AWarningOnTheWayShowsWhenTheStartGoesOn) {
  QProcess Program;
  QString Errors;
  const std::string Failed = StartPastAMissingPlatform(Program, &Errors);
  ASSERT_EQ(Failed, "");
  EXPECT_TRUE(Errors.contains(QStringLiteral("Could not find the Qt platform plugin \"nonesuch\""))) << Errors.toStdString();
  EXPECT_EQ(Program.state(), QProcess::Running) << Errors.toStdString();
  Program.kill();
  Program.waitForFinished(5000);
}

#ifdef __unix__
TEST(TerminationSignal, EndsTheProgramAsAClosedWindowDoes) {
  struct Case {
    const char* Name;
    int Signal;
  };
  const Case Cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    QProcess Program;
    QString Errors;
    const std::string Failed = StartPastAMissingPlatform(Program, &Errors);
    ASSERT_EQ(Failed, "");
    ASSERT_EQ(::kill(static_cast<pid_t>(Program.processId()), c.Signal), 0);
    const bool Ended = Program.waitForFinished(10000);
    Errors += QString::fromLocal8Bit(Program.readAllStandardError());
    if (!Ended) Program.kill();
    ASSERT_TRUE(Ended) << "still running after the signal";
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit) << Errors.toStdString();
    EXPECT_EQ(Program.exitCode(), 0) << Errors.toStdString();
  }
}
#endif

}  // namespace
