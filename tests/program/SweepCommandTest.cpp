// `quenlith --sweep` as a script runs it: no display of any kind, the sweep's CSV on standard
// output or in a file, what it refuses and how, and a file that cannot be written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <thread>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "PipeReader.h"
#include "PollUntil.h"
#include "Sweep.h"

namespace {

using namespace quenlith;

QString ProgramPath() {
  const QString Chosen = qEnvironmentVariable("QUENLITH_PROGRAM");
  return Chosen.isEmpty() ? QStringLiteral(QUENLITH_PROGRAM) : Chosen;
}

struct Ended {
  int ExitCode = -1;
  bool Crashed = true;
  QByteArray Out, Errors;
};

// The program run to its end with nothing of a window system in its environment.
Ended RunProgram(const QStringList& arguments, const char* locale = "C", const std::function<void()>& inChild = {}) {
  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
  for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
    Environment.remove(QString::fromLatin1(Name));
  Environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
  QProcess Program;
  Program.setProcessEnvironment(Environment);
  // In a folder of its own, so that a relative name it should have refused lands nowhere else.
  QTemporaryDir Here;
  if (Here.isValid()) Program.setWorkingDirectory(Here.path());
  Program.setChildProcessModifier([inChild] {
#ifdef __linux__
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (inChild) inChild();
  });
  Program.start(ProgramPath(), arguments);
  Ended Result;
  if (!Program.waitForFinished(60000)) {
    Program.kill();
    Program.waitForFinished();
    return Result;
  }
  Result.Crashed = Program.exitStatus() != QProcess::NormalExit;
  Result.ExitCode = Program.exitCode();
  Result.Out = Program.readAllStandardOutput();
  Result.Errors = Program.readAllStandardError();
  return Result;
}

// What the same settings give in this process, through the model and the display directly.
QByteArray Expected(const SweepRunSettings& settings) {
  QByteArray Text;
  RunSweeps(settings, [&Text](std::string_view part) {
    Text.append(part.data(), static_cast<qsizetype>(part.size()));
    return true;
  });
  return Text;
}

struct SweepCase {
  const char* Name;
  QStringList Arguments;
  std::vector<std::pair<Slider, int>> Positions;
  int Width = 1280;
  int Sweeps = 1;
  const char* Locale = "C";
};

TEST(SweepCommand, WritesTheSweepAsTheModelRunsItWithNoDisplay) {
  const SweepCase Cases[] = {
      {"defaults", {}, {}},
      {"two settings, a negative one as the next argument",
       {QStringLiteral("--pos-gain"), QStringLiteral("0.417"), QStringLiteral("--accel-limit-ref"),
        QStringLiteral("-3.7")},
       {{Slider::pgain, 417}, {Slider::SetAccelRef, 37}}},
      {"a setting joined by =", {QStringLiteral("--accel-limit-ref=-3.7")}, {{Slider::SetAccelRef, 37}}},
      {"every setting",
       {QStringLiteral("--pos-gain=0.125"), QStringLiteral("--vel-gain=7.5"), QStringLiteral("--accel-gain=0"),
        QStringLiteral("--car-mass=5000"), QStringLiteral("--ref-pos=75"), QStringLiteral("--initial-vel=150"),
        QStringLiteral("--accel-limit-gain=12.5"), QStringLiteral("--accel-limit-ref=-10")},
       {{Slider::pgain, 125},
        {Slider::Vgain, 750},
        {Slider::AGain, 0},
        {Slider::Cmass, 5000},
        {Slider::SetPos, 75},
        {Slider::InitSpeed, 150},
        {Slider::SetAcLimGain, 125},
        {Slider::SetAccelRef, 100}}},
      {"narrow chart, three sweeps", {QStringLiteral("--width=300"), QStringLiteral("--sweeps=3")}, {}, 300, 3},
      // A count is a number as a setting is: a sign and a zero fraction change nothing.
      {"counts written as settings may be",
       {QStringLiteral("--width=+300"), QStringLiteral("--sweeps=3.0")},
       {},
       300,
       3},
      {"in a comma locale",
       {QStringLiteral("--vel-gain"), QStringLiteral("2.5")},
       {{Slider::Vgain, 250}},
       1280,
       1,
       "de_DE.UTF-8"},
  };
  for (const SweepCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    SweepRunSettings Settings;
    for (const auto& [s, p] : c.Positions) Settings.Panel.SetPosition(s, p);
    Settings.Width = c.Width;
    Settings.Sweeps = c.Sweeps;
    const Ended E = RunProgram(QStringList{QStringLiteral("--sweep")} + c.Arguments, c.Locale);
    ASSERT_FALSE(E.Crashed) << E.Errors.toStdString();
    EXPECT_EQ(E.ExitCode, 0) << E.Errors.toStdString();
    EXPECT_TRUE(E.Errors.isEmpty()) << E.Errors.toStdString();
    // Compared whole: a difference in any digit of any line fails.
    const QByteArray Want = Expected(Settings);
    ASSERT_EQ(E.Out.size(), Want.size());
    EXPECT_TRUE(E.Out == Want) << "first line: " << E.Out.left(E.Out.indexOf('\n')).toStdString();
  }
}

// Two simulations share nothing: run at once on two threads of one process, at different
// settings, each sweep is the program's own for its settings, bit for bit.
TEST(SweepCommand, TwoSweepsAtOnceOnTwoThreadsEachEqualTheirOwnCommand) {
  struct Run {
    QStringList Arguments;
    SweepRunSettings Settings;
    QByteArray Text;
  } Runs[2];
  Runs[0].Arguments = {QStringLiteral("--pos-gain=0.3"), QStringLiteral("--sweeps=2")};
  Runs[0].Settings.Panel.SetPosition(Slider::pgain, 300);
  Runs[0].Settings.Sweeps = 2;
  Runs[1].Arguments = {QStringLiteral("--car-mass=4500"), QStringLiteral("--accel-limit-ref=-2.5"),
                       QStringLiteral("--width=900")};
  Runs[1].Settings.Panel.SetPosition(Slider::Cmass, 4500);
  Runs[1].Settings.Panel.SetPosition(Slider::SetAccelRef, 25);
  Runs[1].Settings.Width = 900;
  {
    std::vector<std::thread> Threads;
    for (Run& r : Runs) Threads.emplace_back([&r] { r.Text = Expected(r.Settings); });
    for (std::thread& t : Threads) t.join();
  }
  EXPECT_NE(Runs[0].Text, Runs[1].Text);
  for (const Run& r : Runs) {
    SCOPED_TRACE(r.Arguments.join(QLatin1Char(' ')).toStdString());
    const Ended E = RunProgram(QStringList{QStringLiteral("--sweep")} + r.Arguments);
    ASSERT_FALSE(E.Crashed) << E.Errors.toStdString();
    EXPECT_EQ(E.ExitCode, 0) << E.Errors.toStdString();
    ASSERT_EQ(E.Out.size(), r.Text.size());
    EXPECT_TRUE(E.Out == r.Text);
  }
}

TEST(SweepCommand, RefusesWhatNoSliderCanTakeNamingTheRangeAndTheStep) {
  struct Case {
    QStringList Arguments;
    const char* Says;
  };
  const Case Cases[] = {
      {{QStringLiteral("--sweep"), QStringLiteral("--pos-gain"), QStringLiteral("0.4175")},
       "--pos-gain takes 0.125 to 1.000 in steps of 0.001, not '0.4175'"},
      {{QStringLiteral("--sweep"), QStringLiteral("--accel-limit-ref=3.7")},
       "--accel-limit-ref takes -10.0 to 0.0 in steps of 0.1"},
      {{QStringLiteral("--sweep"), QStringLiteral("--car-mass=2,000")},
       "--car-mass takes 500 to 5000 in steps of 1, not '2,000'"},
      {{QStringLiteral("--sweep"), QStringLiteral("--initial-vel=151")}, "--initial-vel takes 0 to 150 in steps of 1"},
      {{QStringLiteral("--sweep"), QStringLiteral("--width=0")},
       "--width takes a whole number of pixels from 1 to 16384"},
      {{QStringLiteral("--sweep"), QStringLiteral("--width=16385")},
       "--width takes a whole number of pixels from 1 to 16384"},
      {{QStringLiteral("--sweep"), QStringLiteral("--sweeps=two")}, "--sweeps takes a whole number from 1 to"},
      {{QStringLiteral("--sweep"), QStringLiteral("--pos-gain")}, "Missing value after '--pos-gain'"},
      {{QStringLiteral("--sweep"), QStringLiteral("--brake-gain=1")}, "Unknown option 'brake-gain'"},
      // The window takes the sliders' settings, but no range.
      {{QStringLiteral("--pos-gain=0.3:0.5:0.1")}, "--pos-gain takes one value for the window, not a range"},
      {{QStringLiteral("--output=x.csv")}, "--output is a setting of --sweep"},
      // One rule for every number: no spaces, whatever the option.
      {{QStringLiteral("--sweep"), QStringLiteral("--width= 100")},
       "--width takes a whole number of pixels from 1 to 16384, not ' 100'"},
      {{QStringLiteral("--sweep"), QStringLiteral("--sweeps=3 ")},
       "--sweeps takes a whole number from 1 to 1000000000, not '3 '"},
      {{QStringLiteral("--sweep"), QStringLiteral("--pos-gain= 0.4")},
       "--pos-gain takes 0.125 to 1.000 in steps of 0.001, not ' 0.4'"},
      // Given twice, whichever way.
      {{QStringLiteral("--sweep"), QStringLiteral("--pos-gain"), QStringLiteral("0.3"),
        QStringLiteral("--pos-gain=0.5")},
       "--pos-gain is given more than once; give it once"},
      {{QStringLiteral("--sweep"), QStringLiteral("--output=a.csv"), QStringLiteral("--output=b.csv")},
       "--output is given more than once"},
      {{QStringLiteral("--sweep"), QStringLiteral("--width=300"), QStringLiteral("--width=300")},
       "--width is given more than once"},
      {{QStringLiteral("--sweep"), QStringLiteral("--output=")}, "--output takes the name of a file, not ''"},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Arguments.join(' ').toStdString());
    const Ended E = RunProgram(c.Arguments);
    ASSERT_FALSE(E.Crashed);
    EXPECT_EQ(E.ExitCode, 2);
    EXPECT_TRUE(E.Out.isEmpty()) << "output begun: " << E.Out.left(200).toStdString();
    EXPECT_TRUE(E.Errors.contains(c.Says)) << E.Errors.toStdString();
  }
}

// A value pasted by mistake is quoted in part, never echoed back whole.
TEST(SweepCommand, QuotesALongValueOnlyInPart) {
  const QString Long(100000, QLatin1Char('9'));
  for (const QStringList& Arguments : {QStringList{QStringLiteral("--sweep"), QStringLiteral("--car-mass"), Long},
                                       QStringList{QStringLiteral("--sweep"), QStringLiteral("--width"), Long},
                                       QStringList{QStringLiteral("--sweep"), QStringLiteral("--") + Long},
                                       QStringList{QStringLiteral("--sweep"), Long}}) {
    SCOPED_TRACE(Arguments.last().left(12).toStdString());
    const Ended E = RunProgram(Arguments);
    ASSERT_FALSE(E.Crashed);
    EXPECT_GT(E.ExitCode, 0);
    EXPECT_TRUE(E.Errors.contains(QByteArray(40, '9') + "...'")) << E.Errors.left(300).toStdString();
    EXPECT_LT(E.Errors.size(), 300) << E.Errors.left(300).toStdString();
  }
}

// Only the whole file ever takes the chosen name: a failed write leaves what was there and no
// part-written file beside it.
TEST(SweepCommand, WritesAFileWholeOrNotAtAll) {
  QTemporaryDir Directory;
  ASSERT_TRUE(Directory.isValid());
  const QString Target = Directory.filePath(QStringLiteral("run.csv"));

  const Ended Written = RunProgram({QStringLiteral("--sweep"), QStringLiteral("--output"), Target});
  ASSERT_FALSE(Written.Crashed);
  EXPECT_EQ(Written.ExitCode, 0) << Written.Errors.toStdString();
  EXPECT_TRUE(Written.Out.isEmpty());
  QFile File(Target);
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  EXPECT_TRUE(File.readAll() == Expected(SweepRunSettings{}));
  File.close();

  // The file system refuses to let it grow past a few kilobytes: a disk that fills mid-way.
  const QByteArray Before("kept\n");
  ASSERT_TRUE(File.open(QIODevice::WriteOnly) && File.write(Before) == Before.size());
  File.close();
  const Ended Full = RunProgram({QStringLiteral("--sweep"), QStringLiteral("--output=") + Target}, "C", [] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit Small{8192, 8192};
    setrlimit(RLIMIT_FSIZE, &Small);
  });
  ASSERT_FALSE(Full.Crashed);
  EXPECT_EQ(Full.ExitCode, 1);
  EXPECT_TRUE(Full.Errors.contains(("cannot write '" + Target + "': File too large").toUtf8()))
      << Full.Errors.toStdString();
  ASSERT_TRUE(File.open(QIODevice::ReadOnly));
  EXPECT_TRUE(File.readAll() == Before);
  File.close();
  EXPECT_EQ(QDir(Directory.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("run.csv")});

  struct Case {
    const char* Name;
    QString Path;
    const char* Reason;
  };
  const Case Cases[] = {
      {"a folder that is not there", Directory.filePath(QStringLiteral("missing/run.csv")),
       "No such file or directory"},
      {"a folder", Directory.path(), "it is a folder"},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    const Ended E = RunProgram({QStringLiteral("--sweep"), QStringLiteral("--output"), c.Path});
    ASSERT_FALSE(E.Crashed);
    EXPECT_EQ(E.ExitCode, 1);
    EXPECT_TRUE(E.Errors.startsWith(("quenlith: cannot write '" + c.Path + "': ").toUtf8())) << E.Errors.toStdString();
    EXPECT_TRUE(E.Errors.contains(c.Reason)) << E.Errors.toStdString();
    EXPECT_TRUE(E.Out.isEmpty());
  }
  EXPECT_EQ(QDir(Directory.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("run.csv")});
}

// What is not a file is written in place and stays what it was, as a shell's redirection
// leaves it: a device, a named pipe read whole by its reader, and the program's own standard
// output named as a file. Everything is made in the test's own folder.
TEST(SweepCommand, WritesADeviceOrAPipeInPlace) {
  QTemporaryDir Directory;
  ASSERT_TRUE(Directory.isValid());
  const QByteArray Want = Expected(SweepRunSettings{});
  const auto Type = [](const QString& path) {
    struct stat s {};
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &s), 0);
    return s.st_mode & S_IFMT;
  };

  // The machine's /dev/null and /dev/full, made here: needs root, as CI runs.
  struct Device {
    const char* Name;
    unsigned Minor;
    int ExitCode;
    const char* Says;
  };
  for (const Device& d : {Device{"null", 3, 0, ""}, Device{"full", 7, 1, "': No space left on device"}}) {
    SCOPED_TRACE(d.Name);
    const QString Path = Directory.filePath(QString::fromLatin1(d.Name));
    if (mknod(QFile::encodeName(Path).constData(), S_IFCHR | 0666, makedev(1, d.Minor)) != 0) {
      if (errno == EPERM && geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
      FAIL() << std::strerror(errno);
    }
    const Ended E = RunProgram({QStringLiteral("--sweep"), QStringLiteral("--output"), Path});
    ASSERT_FALSE(E.Crashed);
    EXPECT_EQ(E.ExitCode, d.ExitCode) << E.Errors.toStdString();
    EXPECT_TRUE(E.Errors.contains(d.Says)) << E.Errors.toStdString();
    EXPECT_EQ(Type(Path), static_cast<mode_t>(S_IFCHR)) << "the device was replaced";
  }

  const QString Fifo = Directory.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
  {
    quenlith::testing::PipeReader Reader(Fifo.toStdString());
    ASSERT_TRUE(Reader.Opened());
    const Ended E = RunProgram({QStringLiteral("--sweep"), QStringLiteral("--output"), Fifo});
    ASSERT_FALSE(E.Crashed);
    EXPECT_EQ(E.ExitCode, 0) << E.Errors.toStdString();
    const std::string& Got = Reader.Finish();
    EXPECT_EQ(Got.size(), static_cast<std::size_t>(Want.size()));
    EXPECT_TRUE(QByteArray::fromStdString(Got) == Want) << "the reader did not get the whole CSV";
  }
  {
    // A reader that leaves early, as `head -c 100` does: the program says so and fails.
    quenlith::testing::PipeReader Reader(Fifo.toStdString(), 100);
    const Ended E = RunProgram({QStringLiteral("--sweep"), QStringLiteral("--output"), Fifo});
    ASSERT_FALSE(E.Crashed);
    EXPECT_EQ(E.ExitCode, 1);
    EXPECT_TRUE(E.Errors.contains("': Broken pipe")) << E.Errors.toStdString();
  }
  EXPECT_EQ(Type(Fifo), static_cast<mode_t>(S_IFIFO)) << "the named pipe was replaced";

  // Its own standard output, by either name; descriptor 5 is a copy of it.
  for (const char* Name : {"/dev/stdout", "/dev/fd/5"}) {
    SCOPED_TRACE(Name);
    const Ended E = RunProgram({QStringLiteral("--sweep"), QStringLiteral("--output"), QString::fromLatin1(Name)}, "C",
                               [] { dup2(1, 5); });
    ASSERT_FALSE(E.Crashed);
    EXPECT_EQ(E.ExitCode, 0) << E.Errors.toStdString();
    EXPECT_TRUE(E.Out == Want) << E.Errors.toStdString();
  }
  EXPECT_EQ(QDir(Directory.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("fifo"), QStringLiteral("full"), QStringLiteral("null")}));
}

// A termination signal mid-way ends the program by that signal, with what was under the name
// kept and nothing left beside it.
TEST(SweepCommand, ASignalMidWayLeavesNothingBehind) {
  QTemporaryDir Directory;
  ASSERT_TRUE(Directory.isValid());
  const QString Target = Directory.filePath(QStringLiteral("run.csv"));
  {
    QFile Old(Target);
    ASSERT_TRUE(Old.open(QIODevice::WriteOnly) && Old.write("kept\n") == 5);
  }
  for (const int Signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(Signal);
    QProcess Program;
    Program.setChildProcessModifier([] {
#ifdef __linux__
      prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
      // Taken as a user's shell gives them, whatever this test was started under (a background
      // job ignores SIGINT, nohup SIGHUP).
      for (const int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, SIG_DFL);
    });
    // Long enough that it is still writing when the signal comes: 1000 sweeps are seconds.
    Program.start(ProgramPath(),
                  {QStringLiteral("--sweep"), QStringLiteral("--sweeps=1000"), QStringLiteral("--output"), Target});
    ASSERT_TRUE(Program.waitForStarted());
    const QDir Folder(Directory.path());
    ASSERT_TRUE(quenlith::testing::PollUntil([&] { return Folder.entryList(QDir::Files | QDir::Hidden).size() == 2; },
                                             20000, 5))
        << "no file beside the target";
    ASSERT_EQ(::kill(static_cast<pid_t>(Program.processId()), Signal), 0);
    ASSERT_TRUE(Program.waitForFinished(20000));
    EXPECT_EQ(Program.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(Program.exitCode(), Signal);
    EXPECT_EQ(Folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("run.csv")});
    QFile Kept(Target);
    ASSERT_TRUE(Kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(Kept.readAll(), QByteArray("kept\n"));
  }
}

}  // namespace
