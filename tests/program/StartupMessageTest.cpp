// The built program started where it cannot open a window: what it says is missing, what to
// do, exit code 1 and no core; and, where it can (offscreen), that Qt's warnings on the way
// still show, that a termination signal ends it cleanly, and that one its loop cannot take up
// ends it by that signal. Needs no display of any kind.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "PollUntil.h"
#include "TerminationSignals.h"
#include "UnservedDisplay.h"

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

// What a child does between fork and exec, beside dying with the test: only calls that are
// safe there (setrlimit, sigaction).
using ChildSetup = void (*)(long);

void Start(QProcess& program, const QString& path, const QProcessEnvironment& environment, ChildSetup setup = nullptr,
           long argument = 0) {
  program.setProcessEnvironment(environment);
  program.setChildProcessModifier([setup, argument] {
#ifdef __linux__
    // The program dies with the test, even when that is killed on a timeout.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    // The termination signals at their defaults, whatever the test inherited (a shell's
    // background job ignores SIGINT): the program keeps a signal ignored that it inherits so.
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    for (const int Signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(Signal, &Default, nullptr);
    if (setup) setup(argument);
  });
  program.start(path, {});
}

// At most `count` descriptors, as ulimit -n sets it, and the program starts with the standard
// three, as from a shell: what the test inherited from its runner closes as it starts (with a
// limit of 4 and one of those open, the dynamic loader itself has no place left).
void LimitDescriptors(long count) {
  const rlimit Limit{static_cast<rlim_t>(count), static_cast<rlim_t>(count)};
  for (int Descriptor = 3; Descriptor < 1024; ++Descriptor) fcntl(Descriptor, F_SETFD, FD_CLOEXEC);
  setrlimit(RLIMIT_NOFILE, &Limit);
}

// The signal ignored, as nohup leaves SIGHUP and a shell a background job's SIGINT.
void IgnoreSignal(long signal) {
  struct sigaction Ignore {};
  Ignore.sa_handler = SIG_IGN;
  sigemptyset(&Ignore.sa_mask);
  sigaction(static_cast<int>(signal), &Ignore, nullptr);
}

// The lines of ours on standard error.
QStringList OwnLines(const QString& errors) {
  QStringList Lines;
  for (const QString& Line : errors.split(QLatin1Char('\n')))
    if (Line.startsWith(QLatin1String("quenlith:"))) Lines << Line;
  return Lines;
}

// A copy of the program in a directory of its own whose qt.conf gives it a plugin directory
// with the offscreen platform and nothing else, as on a system with no other plugin installed.
// The window's module is linked in where the copy looks for it, beside the copy's own folder.
QString WithOffscreenPluginOnly(const QTemporaryDir& directory) {
  const QDir Bin(directory.filePath(QStringLiteral("bin")));
  const QString Copy = Bin.filePath(QStringLiteral("quenlith"));
  const QString Module = QStringLiteral(QUENLITH_WINDOW_MODULE);
  const QString ModuleLink = QDir::cleanPath(Bin.filePath(Module));
  if (!ModuleLink.startsWith(directory.path() + QLatin1Char('/'))) return {};
  if (!QDir(directory.path()).mkpath(QStringLiteral("bin/plugins/platforms")) ||
      !QDir().mkpath(QFileInfo(ModuleLink).path()) || !QFile::copy(ProgramPath(), Copy) ||
      !QFile::link(QFileInfo(ProgramPath()).absoluteDir().filePath(Module), ModuleLink))
    return {};
  const QString Offscreen = QStringLiteral("libqoffscreen.so");
  if (!QFile::link(PlatformPlugins() + QLatin1Char('/') + Offscreen, Bin.filePath(QStringLiteral("plugins/platforms/")) + Offscreen))
    return {};
  QFile Conf(Bin.filePath(QStringLiteral("qt.conf")));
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
  const quenlith::testing::UnservedDisplay Unserved;
  const QString NoServer = Unserved.Name();
  ASSERT_FALSE(NoServer.isEmpty()) << "no display number could be held";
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
std::string StartPastAMissingPlatform(QProcess& program, QString* errors, std::vector<Setting> settings = {},
                                      ChildSetup setup = nullptr, long argument = 0) {
  settings.push_back({"QT_QPA_PLATFORM", QStringLiteral("nonesuch;offscreen")});
  Start(program, ProgramPath(), Environment(settings), setup, argument);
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

// Whether `signal` is in the mask that /proc/<pid>/status gives on the line starting `field`.
bool InSignalMask(qint64 pid, const char* field, int signal) {
  QFile Status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!Status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& Line : Status.readAll().split('\n'))
    if (Line.startsWith(field))
      return (Line.mid(static_cast<int>(std::strlen(field))).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

TEST(TerminationSignal, OneIgnoredAtStartStaysIgnored) {
  struct Case {
    const char* Name;
    int Ignored;
  };
  const Case Cases[] = {{"SIGHUP, as under nohup", SIGHUP}, {"SIGINT, as in a background job", SIGINT}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    QProcess Program;
    QString Errors;
    // The warning comes once the signals are set up.
    const std::string Failed = StartPastAMissingPlatform(Program, &Errors, {}, IgnoreSignal, c.Ignored);
    ASSERT_EQ(Failed, "");
    const qint64 Pid = Program.processId();
    EXPECT_TRUE(InSignalMask(Pid, "SigIgn:", c.Ignored)) << "no longer ignored";
    EXPECT_FALSE(InSignalMask(Pid, "SigCgt:", c.Ignored)) << "caught";
    ASSERT_EQ(::kill(static_cast<pid_t>(Pid), c.Ignored), 0);
    // A caught one ends it in milliseconds; an ignored one never.
    EXPECT_FALSE(Program.waitForFinished(1000)) << "ended by the ignored signal";
    // The others still end it.
    ASSERT_EQ(::kill(static_cast<pid_t>(Pid), SIGTERM), 0);
    const bool Ended = Program.waitForFinished(10000);
    Errors += QString::fromLocal8Bit(Program.readAllStandardError());
    if (!Ended) Program.kill();
    ASSERT_TRUE(Ended) << "still running after SIGTERM";
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit) << Errors.toStdString();
    EXPECT_EQ(Program.exitCode(), 0) << Errors.toStdString();
  }
}
#endif

#ifdef __linux__
// A pipe that is full and that nobody reads, as a program's output piped into a reader that has
// stopped: a message written to it blocks the writer.
class FullPipe {
 public:
  FullPipe() {
    if (pipe2(Ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // Big writes first, then single bytes into what is left of the last page.
    const char Filler[4096] = {};
    while (write(Ends[1], Filler, sizeof Filler) > 0) {
    }
    while (write(Ends[1], Filler, 1) > 0) {
    }
    // Blocking again for the program, which shares the write end's open file.
    Full = errno == EAGAIN && fcntl(Ends[1], F_SETFL, 0) == 0;
  }
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;
  ~FullPipe() {
    for (const int End : Ends)
      if (End >= 0) close(End);
  }

  bool Full = false;
  int WriteEnd() const { return Ends[1]; }
  // The program's copy is all that is needed; the read end stays open, so that its writes block
  // rather than fail.
  void CloseWriteEnd() {
    close(Ends[1]);
    Ends[1] = -1;
  }

 private:
  int Ends[2] = {-1, -1};
};

// In the child: standard error onto the descriptor given.
void StandardErrorTo(long descriptor) { dup2(static_cast<int>(descriptor), STDERR_FILENO); }

// Whether the process's main thread is blocked in a write to its standard error.
bool BlockedWritingErrors(qint64 pid) {
  QFile Syscall(QStringLiteral("/proc/%1/syscall").arg(pid));
  if (!Syscall.open(QIODevice::ReadOnly)) return false;
  // The call's number and its arguments; "running" for a thread that is not blocked.
  const QList<QByteArray> Fields = Syscall.readAll().simplified().split(' ');
  return Fields.size() > 1 && Fields[0].toLong() == SYS_write && Fields[1].toLong(nullptr, 0) == STDERR_FILENO;
}

using quenlith::testing::GraceAtLeastMs;
using quenlith::testing::GraceAtMostMs;

using quenlith::testing::PollUntil;

// A termination signal that the message loop cannot take up, its thread blocked before the loop
// has run on a standard error that nobody reads: the process ends by that signal once the grace
// has passed, and soon after; a second signal ends it at once, by the second.
TEST(TerminationSignal, OneTheLoopCannotTakeUpEndsTheProgramByThatSignal) {
  for (const quenlith::testing::TerminationCase& c : quenlith::testing::TerminationCases) {
    SCOPED_TRACE(c.Name);
    FullPipe Errors;
    ASSERT_TRUE(Errors.Full) << "could not fill a pipe";
    QProcess Program;
    // Qt's warning about the platform that does not exist goes out once the signals are caught.
    Start(Program, ProgramPath(), Environment({{"QT_QPA_PLATFORM", QStringLiteral("nonesuch;offscreen")}}),
          StandardErrorTo, Errors.WriteEnd());
    ASSERT_TRUE(Program.waitForStarted(5000));
    Errors.CloseWriteEnd();
    const qint64 Pid = Program.processId();
    ASSERT_TRUE(PollUntil([&] { return BlockedWritingErrors(Pid) && InSignalMask(Pid, "SigCgt:", c.First); }, 20000, 5))
        << "never blocked on its standard error with the signal caught";
    QElapsedTimer Since;
    Since.start();
    ASSERT_EQ(::kill(static_cast<pid_t>(Pid), c.First), 0);
    if (c.Second) {
      // Once the first has been taken and its handler has returned to the blocked write, so that
      // the second is the one that ends it.
      ASSERT_TRUE(
          PollUntil([&] { return !InSignalMask(Pid, "ShdPnd:", c.First) && BlockedWritingErrors(Pid); }, 10000, 5))
          << "the first signal was never taken";
      Since.start();
      ASSERT_EQ(::kill(static_cast<pid_t>(Pid), c.Second), 0);
    }
    const bool Ended = Program.waitForFinished(20000);
    const qint64 Took = Since.elapsed();
    if (!Ended) {
      ADD_FAILURE() << "still running 20 s after the signal";
      Program.kill();
      Program.waitForFinished(5000);
      continue;
    }
    std::printf("%s: ended %lld ms after the last signal\n", c.Name, static_cast<long long>(Took));
    EXPECT_EQ(Program.exitStatus(), QProcess::CrashExit);
    const int By = c.Second ? c.Second : c.First;
    EXPECT_EQ(Program.exitCode(), By) << "ended by another signal, or with that exit code";
    if (!c.Second) {
      // Alone, the signal first gives the loop its chance to end the program cleanly; then
      // the grace ends it, which is 2 s and not more.
      EXPECT_GE(Took, GraceAtLeastMs) << "ended before the grace had passed";
      EXPECT_LE(Took, GraceAtMostMs) << "ended long after the grace";
    } else {
      // One that went unheeded would leave it to the grace.
      EXPECT_LT(Took, GraceAtLeastMs) << "the second signal did not end it";
    }
  }
}
#endif

// An offscreen screen of the given size in device pixels, as a platform argument.
QString OffscreenScreen(const QTemporaryDir& directory, int width, int height) {
  QFile Config(directory.filePath(QStringLiteral("screen.json")));
  if (!Config.open(QIODevice::WriteOnly)) return {};
  Config.write(QStringLiteral("{ \"screens\": [ { \"name\": \"s\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                              "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }")
                   .arg(width)
                   .arg(height)
                   .toUtf8());
  return QStringLiteral("offscreen:configfile=") + Config.fileName();
}

struct Limit {
  const char* Name;
  std::vector<Setting> Settings;  // QT_QPA_PLATFORM offscreen unless given
  long DescriptorLimit;           // 0: as inherited
  std::vector<QString> Says;      // empty: it starts
};

// Refused: ends with code 1 and one line of ours that says all of `says`, and none of Qt's
// complaints that would follow from the cause; empty on success, else what failed.
std::string Refused(QProcess& program, const std::vector<QString>& says) {
  const bool Ended = program.waitForFinished(20000);
  if (!Ended) program.kill();
  const QString Errors = QString::fromLocal8Bit(program.readAllStandardError());
  const std::string Account = ":\n" + Errors.toStdString();
  if (!Ended) return "still running" + Account;
  if (program.exitStatus() != QProcess::NormalExit) return "ended by a signal" + Account;
  if (program.exitCode() != 1) return "exit code " + std::to_string(program.exitCode()) + Account;
  const QStringList Own = OwnLines(Errors);
  if (Own.size() != 1) return std::to_string(Own.size()) + " lines of ours" + Account;
  for (const QString& s : says)
    if (!Own.front().contains(s)) return "no \"" + s.toStdString() + "\"" + Account;
  for (const char* n : {"Too many open files", "QPainter", "paintEngine", "platform plugin"})
    if (Errors.contains(QLatin1String(n))) return std::string(n) + Account;
  return {};
}

// Started: past the check, a termination signal taken up by the message loop ends it with code
// 0, where a refusal would have ended it with 1; empty on success, else what failed.
std::string Started(QProcess& program, QString errors) {
  if (::kill(static_cast<pid_t>(program.processId()), SIGTERM) != 0) return "no process to signal";
  const bool Ended = program.waitForFinished(10000);
  errors += QString::fromLocal8Bit(program.readAllStandardError());
  if (!Ended) program.kill();
  const std::string Account = ":\n" + errors.toStdString();
  if (!Ended) return "still running after SIGTERM" + Account;
  if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
    return "exit code " + std::to_string(program.exitCode()) + Account;
  if (!OwnLines(errors).isEmpty()) return "a line of ours" + Account;
  return {};
}

#ifdef __unix__
// Offscreen, whose screen is 800 x 800 device pixels unless a case gives its own: each limit
// of the start-up checks from both sides. Beyond it the program refuses on one line that names
// the cause and the remedy; at it, it starts.
TEST(StartupLimits, RefusedBeyondOnOneLineStartedAtTheEdge) {
  QTemporaryDir Directory;
  ASSERT_TRUE(Directory.isValid());
  const QString Huge = OffscreenScreen(Directory, 20000, 12000);
  ASSERT_FALSE(Huge.isEmpty());
  // Each screen's description in a folder of its own: they share the file's name.
  QTemporaryDir SmallDirectory;
  const QString Small = OffscreenScreen(SmallDirectory, 500, 400);
  ASSERT_FALSE(Small.isEmpty());
  const QString TooSmall =
      QStringLiteral("logical pixels, too small for the window's 588 x 458; use a scale factor of 1.36 or less.");
  const Limit Limits[] = {
      {"ulimit -n 4",
       {},
       4,
       {QStringLiteral("too few file descriptors: only 1 more can be opened under the limit of 4 (ulimit -n)"),
        QStringLiteral("raise the limit with ulimit -n")}},
      // Enough for a bare start on X (13), not for a desktop session's.
      {"ulimit -n 20", {}, 20, {QStringLiteral("too few file descriptors"), QStringLiteral("under the limit of 20 (ulimit -n)")}},
      {"ulimit -n 4, X by default", {{"QT_QPA_PLATFORM", QString()}, {"DISPLAY", QStringLiteral(":0")}}, 4,
       {QStringLiteral("too few file descriptors")}},
      {"ulimit -n 64", {}, 64, {}},
      {"QT_SCALE_FACTOR=-1",
       {{"QT_SCALE_FACTOR", QStringLiteral("-1")}},
       0,
       {QStringLiteral(
           "the scale factor -1 (QT_SCALE_FACTOR=-1) is not a positive number; use a scale factor of 0.5 or more, or unset it.")}},
      {"QT_SCALE_FACTOR=0",
       {{"QT_SCALE_FACTOR", QStringLiteral("0")}},
       0,
       {QStringLiteral("the scale factor 0 (QT_SCALE_FACTOR=0) is not a positive number")}},
      {"QT_SCALE_FACTOR=nan", {{"QT_SCALE_FACTOR", QStringLiteral("nan")}}, 0, {QStringLiteral("is not a positive number")}},
      {"QT_SCALE_FACTOR=0.01", {{"QT_SCALE_FACTOR", QStringLiteral("0.01")}}, 0, {QStringLiteral("too small to read")}},
      {"QT_SCALE_FACTOR=0.4",
       {{"QT_SCALE_FACTOR", QStringLiteral("0.4")}},
       0,
       {QStringLiteral("at the scale factor 0.4 (QT_SCALE_FACTOR=0.4) the window's labels are too small to read; use a scale "
                       "factor of 0.5 or more.")}},
      {"QT_SCALE_FACTOR=0.5, the least", {{"QT_SCALE_FACTOR", QStringLiteral("0.5")}}, 0, {}},
      {"QT_SCALE_FACTOR=1.36, the largest for the screen", {{"QT_SCALE_FACTOR", QStringLiteral("1.36")}}, 0, {}},
      {"QT_SCALE_FACTOR=1.37",
       {{"QT_SCALE_FACTOR", QStringLiteral("1.37")}},
       0,
       {QStringLiteral("at the scale factor 1.37 (QT_SCALE_FACTOR=1.37) the screen's free area is 584 x 584 ") + TooSmall}},
      {"QT_SCALE_FACTOR=32",
       {{"QT_SCALE_FACTOR", QStringLiteral("32")}},
       0,
       {QStringLiteral("at the scale factor 32 (QT_SCALE_FACTOR=32) the screen's free area is 25 x 25 ") + TooSmall}},
      {"QT_SCALE_FACTOR=100", {{"QT_SCALE_FACTOR", QStringLiteral("100")}}, 0, {QStringLiteral("8 x 8 ") + TooSmall}},
      {"QT_SCREEN_SCALE_FACTORS=3",
       {{"QT_SCREEN_SCALE_FACTORS", QStringLiteral("3")}},
       0,
       {QStringLiteral("at the scale factor 3 (QT_SCREEN_SCALE_FACTORS=3) the screen's free area is 267 x 267 ") + TooSmall}},
      {"both factors, multiplied",
       {{"QT_SCALE_FACTOR", QStringLiteral("1.2")}, {"QT_SCREEN_SCALE_FACTORS", QStringLiteral("1.5")}},
       0,
       {QStringLiteral("at the scale factor 1.8 (QT_SCALE_FACTOR=1.2, QT_SCREEN_SCALE_FACTORS=1.5)")}},
      {"a screen smaller than the window, at scale 1", {{"QT_QPA_PLATFORM", Small}}, 0, {}},
      {"a screen wider than the picture holds",
       {{"QT_QPA_PLATFORM", Huge}},
       0,
       {QStringLiteral("at the scale factor 1 (the screen's own) the screen's free area is 20000 x 12000 logical pixels, more "
                       "than the window's picture holds (16384 on a side); use a scale factor of 1.23 or more.")}},
  };
  for (const Limit& l : Limits) {
    SCOPED_TRACE(l.Name);
    std::vector<Setting> Settings = l.Settings;
    const bool Platform = std::any_of(Settings.begin(), Settings.end(),
                                      [](const Setting& s) { return std::strcmp(s.Name, "QT_QPA_PLATFORM") == 0; });
    if (!Platform) Settings.push_back({"QT_QPA_PLATFORM", QStringLiteral("offscreen")});
    const ChildSetup Setup = l.DescriptorLimit ? LimitDescriptors : nullptr;
    QProcess Program;
    if (!l.Says.empty()) {
      Start(Program, ProgramPath(), Environment(Settings), Setup, l.DescriptorLimit);
      EXPECT_EQ(Refused(Program, l.Says), "");
      continue;
    }
    QString Errors;
    // Started past a platform that does not exist: Qt's warning about it comes once the loop
    // will take up the signal.
    Settings.pop_back();
    const std::string Failed = StartPastAMissingPlatform(Program, &Errors, Settings, Setup, l.DescriptorLimit);
    EXPECT_EQ(Failed, "");
    if (Failed.empty()) {
      EXPECT_EQ(Started(Program, Errors), "");
    }
  }
}
#endif

}  // namespace
