// What a blind user hears: Orca, the screen reader, over the built program on an X server of
// the test's own under openbox, speaking through speech-dispatcher on a silent output module,
// in the C locale and in a comma-decimal one. What Orca says is read from its debug log, which
// records each utterance as a "SPEECH OUTPUT" line; keys come from xdotool, as a user's do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RealWindowSupport.h"
#include "ScreenReader.h"
#include "XServer.h"

namespace {

using namespace quenlith::realwindow;

// A terminal whose far end the test reads as it is written. Orca opens its debug log with
// Python's default buffering, which holds a file's lines back in blocks of 8 KiB but passes a
// terminal's on line by line; the log is written here, so each utterance can be waited for.
class LogTerminal {
 public:
  ~LogTerminal() {
    Stopping = true;
    if (Reader.joinable()) Reader.join();
    if (Near >= 0) ::close(Near);
    if (Far >= 0) ::close(Far);
  }

  // Empty on success, else what failed.
  std::string Open() {
    Near = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (Near < 0 || ::grantpt(Near) != 0 || ::unlockpt(Near) != 0) return "no pseudo-terminal";
    const char* Name = ::ptsname(Near);
    if (!Name) return "no name for the pseudo-terminal";
    Path = QString::fromLocal8Bit(Name);
    // Held open here too, so the near end never reads as hung up between the writer's opens,
    // and raw, so lines come as written (no carriage returns added).
    Far = ::open(Name, O_RDWR | O_NOCTTY);
    if (Far < 0) return "the pseudo-terminal would not open";
    termios Mode{};
    if (::tcgetattr(Far, &Mode) != 0) return "no terminal mode";
    ::cfmakeraw(&Mode);
    if (::tcsetattr(Far, TCSANOW, &Mode) != 0) return "the terminal mode would not set";
    // Read at once and always: a writer blocks once the terminal's buffer is full.
    Reader = std::thread([this] {
      char Buffer[1 << 16];
      while (!Stopping) {
        pollfd Ready{Near, POLLIN, 0};
        if (::poll(&Ready, 1, 100) <= 0) continue;
        const ssize_t Got = ::read(Near, Buffer, sizeof Buffer);
        if (Got <= 0) continue;
        const std::lock_guard Lock(Guard);
        Text.append(Buffer, static_cast<std::size_t>(Got));
      }
    });
    return {};
  }

  std::string Contents() {
    const std::lock_guard Lock(Guard);
    return Text;
  }

  QString Path;

 private:
  int Near = -1, Far = -1;
  std::thread Reader;
  std::atomic<bool> Stopping = false;
  std::mutex Guard;
  std::string Text;
};

// What Orca said, in order: the text of each "SPEECH OUTPUT: '...'" line of its log, with or
// without the voice settings that follow it ("{'established': False}").
std::vector<QString> Utterances(const std::string& log) {
  std::vector<QString> Said;
  static const QRegularExpression Line(QStringLiteral("SPEECH OUTPUT: '(.*)'(?:\\s*\\{.*\\})?\\s*$"));
  for (const QString& L : QString::fromUtf8(log).split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch M = Line.match(L);
    if (M.hasMatch()) Said.push_back(M.captured(1));
  }
  return Said;
}

// Orca with speech-dispatcher on a silent module, in a home of its own on the test's session.
class Orca {
 public:
  ~Orca() {
    // Killed outright: Orca 48's SIGTERM handler writes to the log from inside a write and
    // raises (a reentrant call), and nothing of its shutdown is needed here.
    if (Reader.state() != QProcess::NotRunning) {
      Reader.kill();
      Reader.waitForFinished(5000);
    }
    Stop(Speech);
  }

  // Empty on success, else what failed.
  std::string Start(QProcessEnvironment session) {
    if (!Home.isValid()) return "no home for Orca";
    const QDir H(Home.path());
    if (!H.mkpath(QStringLiteral("config/speech-dispatcher/modules")) || !H.mkpath(QStringLiteral("data/orca")) ||
        !H.mkpath(QStringLiteral("cache")))
      return "no settings directories for Orca";
    // A generic module that runs nothing: speech-dispatcher wants an output module and sound,
    // ALSA's null device is the sound.
    if (!Write(H.filePath(QStringLiteral("config/speech-dispatcher/speechd.conf")),
               "AddModule \"silent\" \"sd_generic\" \"silent.conf\"\nDefaultModule silent\n"
               "AudioOutputMethod \"alsa\"\nLogLevel 1\n") ||
        !Write(H.filePath(QStringLiteral("config/speech-dispatcher/modules/silent.conf")),
               "GenericExecuteSynth \"true\"\nAddVoice \"en\" \"MALE1\" \"silent\"\n") ||
        !Write(H.filePath(QStringLiteral(".asoundrc")), "pcm.!default { type null }\n") ||
        // Keys are not echoed, so that what is heard is what the program said.
        !Write(H.filePath(QStringLiteral("data/orca/user-settings.conf")),
               R"({"general": {"enableKeyEcho": false}, "pronunciations": {}, "keybindings": {},
                   "profiles": {"default": {"profile": ["Default", "default"]}}})"))
      return "Orca's settings would not write";
    session.insert(QStringLiteral("HOME"), Home.path());
    session.insert(QStringLiteral("XDG_CONFIG_HOME"), H.filePath(QStringLiteral("config")));
    session.insert(QStringLiteral("XDG_DATA_HOME"), H.filePath(QStringLiteral("data")));
    session.insert(QStringLiteral("XDG_CACHE_HOME"), H.filePath(QStringLiteral("cache")));

    // The server in the foreground, as a child of the test's (Orca would start one that
    // outlives it); Orca finds it by its socket in the runtime directory.
    Speech.setProcessEnvironment(session);
    // In a session of its own: speech-dispatcher 0.12 ends an utterance cut short by killing
    // its module's process group, which would take the test's with it.
    Speech.setChildProcessModifier([] {
      DieWithParent();
      ::setsid();
    });
    Speech.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Speech.start(QStringLiteral("speech-dispatcher"),
                 {QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0")});
    if (!Speech.waitForStarted(5000)) return "speech-dispatcher did not start";
    const QString Socket =
        session.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/speech-dispatcher/speechd.sock");
    if (!PollUntil([&] { return QFile::exists(Socket) || Speech.state() != QProcess::Running; }, 20000) ||
        Speech.state() != QProcess::Running)
      return "speech-dispatcher made no socket at " + Socket.toStdString();

    if (const std::string Failed = Log.Open(); !Failed.empty()) return Failed;
    Reader.setProcessEnvironment(session);
    Reader.setChildProcessModifier(DieWithParent);
    Reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Reader.start(QStringLiteral("orca"), {QStringLiteral("--replace"), QStringLiteral("--debug-file=") + Log.Path});
    if (!Reader.waitForStarted(5000)) return "Orca did not start";
    // Up when it has said it is ("Screen reader on", in the locale's words).
    const bool Up =
        PollUntil([&] { return !Utterances(Log.Contents()).empty() || Reader.state() != QProcess::Running; }, 60000);
    if (Reader.state() != QProcess::Running) return "Orca ended, exit code " + std::to_string(Reader.exitCode());
    if (!Up) return "Orca said nothing within 60 s";
    return {};
  }

  std::vector<QString> Said() { return Utterances(Log.Contents()); }
  std::string WholeLog() { return Log.Contents(); }

  QProcess Reader;

 private:
  static bool Write(const QString& path, const char* text) {
    QFile F(path);
    return F.open(QIODevice::WriteOnly) && F.write(text) == static_cast<qint64>(std::strlen(text));
  }

  QTemporaryDir Home;
  QProcess Speech;
  LogTerminal Log;
};

// '.' between two digits as the locale writes it.
QString InLocale(const char* text, QChar point) {
  QString Result = QString::fromUtf8(text);
  for (qsizetype i = 1; i + 1 < Result.size(); ++i)
    if (Result[i] == QLatin1Char('.') && Result[i - 1].isDigit() && Result[i + 1].isDigit()) Result[i] = point;
  return Result;
}

// One thing Orca should say.
struct Heard {
  enum Kind {
    Whole,        // this utterance: a value after a key
    Control,      // a control reached by Tab: its name, the role in Orca's words, then the value
                  // (and what else Orca adds: Orca 48 a percentage of its own)
    Caption,      // the button's new name, alone (Orca 43) or with its role (Orca 48)
    Description,  // a control's description, after it: with a full stop of Orca's own at the end
                  // (Orca 43 and 48) or without (Orca 51)
  };
  Kind What;
  const char* Text;
  const char* Value = nullptr;  // of a Control
};

// The keys pressed, one after another, and what Orca should say after each.
struct Step {
  const char* Key;
  std::vector<Heard> Says;
};

struct Case {
  const char* Locale;
  QChar Point;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.Locale; }

class HeardThroughOrca : public ::testing::TestWithParam<Case> {};

// Each key on a slider is heard as the new value, the label's number in the locale's writing
// with its unit, and each Space on the button as its new caption; a control reached by Tab is
// heard by name, role, value and range. Nothing else with a number or a caption in it is said:
// an utterance out of place fails the step it lands in, and the last step's is followed by a
// Tab, so that nothing comes unnoticed after it.
TEST_P(HeardThroughOrca, EachKeyIsHeardAsTheNewValueOrCaption) {
  const Case& C = GetParam();
  XServer X;
  std::string Failed = X.Start(1024, 768, "openbox");
  ASSERT_TRUE(Failed.empty()) << Failed;
  ScreenReader Session;
  Failed = Session.Start(X.Environment);
  ASSERT_TRUE(Failed.empty()) << Failed;
  QProcessEnvironment Environment = Session.Environment;
  Environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(C.Locale));
  Environment.insert(QStringLiteral("LANG"), QString::fromLatin1(C.Locale));
  Orca Reader;
  Failed = Reader.Start(Environment);
  ASSERT_TRUE(Failed.empty()) << Failed;
  // No switch of our own: the program turns its accessibility on when it finds a reader.
  ProgramRun Program(X, Environment);
  Failed = Program.Start();
  ASSERT_TRUE(Failed.empty()) << Failed;

  const auto Focus = [](const char* name, const char* value) { return Heard{Heard::Control, name, value}; };
  // A value after a key.
  const auto Says = [](const char* text) { return Heard{Heard::Whole, text}; };
  const auto Describes = [](const char* text) { return Heard{Heard::Description, text}; };
  const auto Caption = [](const char* text) { return Heard{Heard::Caption, text}; };
  const std::vector<Step> Steps = {
      // The window opens with Pos Gain focused.
      {nullptr, {Focus("Pos Gain", "0.40 per second"), Describes("Position loop gain, 0.13 to 1.00 per second")}},
      {"Right", {Says("0.40 per second")}},  // 0.401, written as the label writes it
      {"Prior", {Says("0.41 per second")}},
      {"Tab", {Focus("Vel Gain", "10.00 per second"), Describes("Velocity loop gain, 0.00 to 10.00 per second")}},
      {"Left", {Says("9.99 per second")}},
      {"Tab", {Focus("Car Mass", "2000.00 kilograms"), Describes("Mass of the car, 500.00 to 5000.00 kilograms")}},
      {"End", {Says("5000.00 kilograms")}},
      {"Tab", {Focus("Ref Pos", "140.00 metres"), Describes("Distance to the stop, 75.00 to 175.00 metres")}},
      {"Tab",
       {Focus("Accel Gain", "10.00 pedal units per metre per second squared"),
        Describes("Acceleration loop gain, 0.00 to 10.00 pedal units per metre per second squared")}},
      {"Tab",
       {Focus("Accel Limit Gain", "50.00"), Describes("Weight of the deceleration beyond the limit, 0.00 to 100.00")}},
      {"Home", {Says("0.00")}},
      {"Tab",
       {Focus("Accel Limit Ref", "-5.00 metres per second squared"),
        Describes("Deceleration limit, from 0.00 down to -10.00 metres per second squared")}},
      {"Right", {Says("-5.10 metres per second squared")}},
      {"Tab", {Focus("Change to Fast Time", nullptr)}},
      {"space", {Caption("Change to Real Time")}},
      {"space", {Caption("Change to Fast Time")}},
      {"space", {Caption("Change to Real Time")}},
      {"Tab",
       {Focus("Initial Vel", "100.00 kilometres per hour"),
        Describes("Speed at the start of each run, 0.00 to 150.00 kilometres per hour")}},
  };

  // Only utterances with a number or a caption in them: Orca's own words (that it is on, the
  // window's role) and any it may add in another version are not the program's to check.
  const auto Ours = [](const QString& said) {
    return said.contains(QRegularExpression(QStringLiteral("\\d"))) || said.contains(QStringLiteral("Change to"));
  };
  const auto Matches = [&](const QString& said, const Heard& h) {
    const QString Text = InLocale(h.Text, C.Point);
    switch (h.What) {
      case Heard::Whole:
        return said == Text;
      case Heard::Control:
        return said.startsWith(Text + QLatin1Char(' ')) &&
               (!h.Value || said.contains(QLatin1Char(' ') + InLocale(h.Value, C.Point)));
      case Heard::Caption:
        return said == Text || said.startsWith(Text + QLatin1Char(' '));
      case Heard::Description:
        return said == Text || said == Text + QLatin1Char('.');
    }
    return false;
  };
  const auto Described = [&](const Heard& h) {
    return InLocale(h.Text, C.Point).toStdString() +
           (h.Value ? " ... " + InLocale(h.Value, C.Point).toStdString() : std::string()) +
           (h.What == Heard::Whole         ? ""
            : h.What == Heard::Description ? "[.]"
                                           : " ...");
  };
  std::size_t Checked = 0;  // of our utterances, those already matched
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Key ? S.Key : "(the window opens)");
    if (S.Key) X.Tool("xdotool", {"key", S.Key});
    std::vector<QString> Fresh;
    const bool AllSaid = PollUntil(
        [&] {
          Fresh.clear();
          std::size_t Seen = 0;
          for (const QString& Said : Reader.Said())
            if (Ours(Said) && Seen++ >= Checked) Fresh.push_back(Said);
          return Fresh.size() >= S.Says.size() || Reader.Reader.state() != QProcess::Running;
        },
        30000);
    ASSERT_EQ(Reader.Reader.state(), QProcess::Running) << "Orca ended";
    ASSERT_TRUE(AllSaid) << "Orca said " << Fresh.size() << " of the " << S.Says.size()
                         << " expected within 30 s; all it said:\n"
                         << [&] {
                              std::string All;
                              for (const QString& Said : Reader.Said()) All += "  '" + Said.toStdString() + "'\n";
                              return All;
                            }();
    for (std::size_t i = 0; i < S.Says.size(); ++i)
      EXPECT_TRUE(Matches(Fresh[i], S.Says[i]))
          << "heard '" << Fresh[i].toStdString() << "' where '" << Described(S.Says[i]) << "' belonged";
    Checked += S.Says.size();
  }

  // What Orca said, for whoever looks at a run.
  std::printf("Orca in %s:\n", C.Locale);
  for (const QString& Said : Reader.Said()) std::printf("  SPEECH OUTPUT: '%s'\n", qPrintable(Said));
  QFile Log(QStringLiteral(QUENLITH_ARTIFACT_DIR "/orca-%1.log").arg(QString::fromLatin1(C.Locale)));
  if (Log.open(QIODevice::WriteOnly)) Log.write(QByteArray::fromStdString(Reader.WholeLog()));
  EXPECT_EQ(Program.Program.state(), QProcess::Running) << "the program ended during the test";
}

INSTANTIATE_TEST_SUITE_P(Locales, HeardThroughOrca,
                         ::testing::Values(Case{"C", QLatin1Char('.')}, Case{"de_DE.UTF-8", QLatin1Char(',')}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.Point == QLatin1Char('.') ? std::string("C") : std::string("Comma");
                         });

}  // namespace
