// The built program on native Wayland, under a headless sway of the test's own: the window the
// compositor tiles over its output with the frame drawn over all of it, keys through a virtual
// keyboard, clicks of the compositor's own pointer, the button's caption as a screen reader
// reads it, and the compositor's close.
//
// A headless compositor has no input devices, so its seat offers clients no keyboard or
// pointer. wayvnc, started before the program, registers a virtual keyboard and a virtual
// pointer with the seat for as long as it runs, as a remote-desktop session would: the window
// binds wl_keyboard and wl_pointer at start-up like on a desktop. Keys are then typed by
// wtype's virtual keyboard, and clicks made by sway's own cursor commands, so that what reaches
// the program is the wl_keyboard and wl_pointer events the compositor sends a focused window.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <pwd.h>
#include <unistd.h>

#include "Format.h"
#include "QStringPrinter.h"
#include "Quenlith.h"
#include "RealWindowSupport.h"
#include "ScreenReader.h"

namespace {

using namespace quenlith::realwindow;

const QString OutputName = QStringLiteral("HEADLESS-1");

// Every label as the window opens (the program runs in C), at its slider's left and top plus
// 20; the idle speed 40 below InitSpeed's top.
struct Label {
  int Left, Top;
  const char* Text;
};
const Label FirstLabels[] = {
    {8, 27, "Pos Gain = 0.40"},          {8, 66, "Vel Gain = 10.00"},          {6, 105, "Car Mass = 2000.00 Kg"},
    {272, 28, "Ref Pos = 140.00"},       {144, 28, "Accel Gain = 10.00"},      {272, 68, "Initial Vel = 100.00 Km/Hr"},
    {144, 68, "Accel Limit Gain = 50.00"}, {144, 108, "Accel Limit Ref = -5.00"}, {272, 88, "Idle speed = 10.00 Km/Hr"},
};

// Each label in `shot` must be the font laid out at `ratio` device pixels to the logical one.
void ExpectLabels(const QImage& shot, int ratio) {
  for (const Label& l : FirstLabels) {
    const QImage Expected = Rendered(QString::fromLatin1(l.Text), Black, Grey, ratio);
    EXPECT_EQ(shot.copy(ratio * l.Left, ratio * l.Top, Expected.width(), Expected.height()), Expected) << l.Text;
  }
}

// A headless sway of the test's own, with wayvnc's virtual input devices on its seat.
class Compositor {
 public:
  ~Compositor() {
    CloseViewer();
    Stop(Devices);
    Stop(Sway);
  }

  // An output of width x height device pixels at `scale`. Empty on success, else what failed.
  std::string Start(int width, int height, int scale = 1) {
    if (!ServerDir.isValid() || !ClientDir.isValid()) return "no runtime directories";
    // sway 1.7 refuses to run as root: as root, it runs as nobody in a runtime directory of
    // that user's, and everything else here reaches it by absolute socket paths.
    uid_t User = getuid();
    gid_t Group = getgid();
    if (User == 0) {
      const passwd* Nobody = getpwnam("nobody");
      if (!Nobody) return "no user nobody to run sway as";
      User = Nobody->pw_uid;
      Group = Nobody->pw_gid;
    }
    const QString Config = ServerDir.filePath(QStringLiteral("config"));
    {
      QFile File(Config);
      if (!File.open(QIODevice::WriteOnly)) return "cannot write the sway config";
      File.write(QStringLiteral("output %1 resolution %2x%3 scale %4\n"
                                "default_border none\n"
                                "default_floating_border none\n"
                                "focus_follows_mouse no\n"
                                "xwayland disable\n")
                     .arg(OutputName)
                     .arg(width)
                     .arg(height)
                     .arg(scale)
                     .toLatin1());
    }
    if (chown(QFile::encodeName(ServerDir.path()).constData(), User, Group) != 0)
      return "cannot hand the runtime directory to sway's user";

    SwaySocket = ServerDir.filePath(QStringLiteral("ipc.sock"));
    QProcessEnvironment Server;
    Server.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    Server.insert(QStringLiteral("HOME"), ServerDir.path());
    Server.insert(QStringLiteral("XDG_RUNTIME_DIR"), ServerDir.path());
    Server.insert(QStringLiteral("SWAYSOCK"), SwaySocket);
    Server.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    Server.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    // Software rendering: no GPU on the build machines, and the screenshot holds exact pixels.
    Server.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    Sway.setProcessEnvironment(Server);
    Sway.setStandardOutputFile(QProcess::nullDevice());
    // Kept for a failure's message; a pipe nobody reads could fill and stall it.
    SwayLog = ClientDir.filePath(QStringLiteral("sway.log"));
    Sway.setStandardErrorFile(SwayLog);
    const bool Drop = User != getuid();
    Sway.setChildProcessModifier([Drop, User, Group] {
      if (Drop && (setgroups(0, nullptr) != 0 || setgid(Group) != 0 || setuid(User) != 0)) _exit(127);
      // After the change of user, which clears it.
      DieWithParent();
    });
    Sway.start(QStringLiteral("sway"), {QStringLiteral("-c"), Config});
    if (!Sway.waitForStarted(5000)) return "sway did not start";

    // Ready when its IPC answers with the output it was given.
    const auto SwayEnded = [&] { return Sway.state() == QProcess::NotRunning; };
    const bool Up =
        PollUntil([&] { return SwayEnded() || Output().value(QStringLiteral("name")).toString() == OutputName; }, 30000);
    if (SwayEnded()) return "sway ended, exit code " + std::to_string(Sway.exitCode()) + ":\n" + LogTail();
    if (!Up) return "sway did not come up:\n" + LogTail();
    const QStringList Sockets = QDir(ServerDir.path())
                                    .entryList({QStringLiteral("wayland-*")}, QDir::System)
                                    .filter(QRegularExpression(QStringLiteral("^wayland-\\d+$")));
    if (Sockets.isEmpty()) return "no Wayland socket from sway";

    Environment = QProcessEnvironment::systemEnvironment();
    Environment.remove(QStringLiteral("DISPLAY"));
    Environment.insert(QStringLiteral("WAYLAND_DISPLAY"), ServerDir.filePath(Sockets.first()));
    Environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), ClientDir.path());
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    Environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));

    // An empty configuration: none of the user's own, which might ask for authentication.
    const QString DevicesConfig = ClientDir.filePath(QStringLiteral("wayvnc.conf"));
    if (!QFile(DevicesConfig).open(QIODevice::WriteOnly)) return "cannot write the wayvnc config";
    Devices.setProcessEnvironment(Environment);
    Devices.setChildProcessModifier(DieWithParent);
    Devices.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Devices.setStandardOutputFile(QProcess::nullDevice());
    // On a socket of its own: no port to collide with anyone's.
    Devices.start(QStringLiteral("wayvnc"), {QStringLiteral("-C"), DevicesConfig, QStringLiteral("-o"), OutputName,
                                             QStringLiteral("-u"), ClientDir.filePath(QStringLiteral("vnc.sock"))});
    if (!Devices.waitForStarted(5000)) return "wayvnc did not start";
    // Newer wayvnc (0.9 on Debian 13) puts its devices on the seat only while a viewer is
    // connected; 0.5 (Debian 12) from the start. A viewer stays connected either way.
    const auto DevicesEnded = [&] { return Devices.state() == QProcess::NotRunning; };
    const bool Viewing =
        PollUntil([&] { return DevicesEnded() || ConnectViewer(ClientDir.filePath(QStringLiteral("vnc.sock"))); }, 30000);
    // wl_seat's capabilities: 1 pointer, 2 keyboard.
    const bool Seated = Viewing && PollUntil([&] { return DevicesEnded() || SeatCapabilities() == 3; }, 30000);
    if (DevicesEnded()) return "wayvnc ended, exit code " + std::to_string(Devices.exitCode());
    if (!Viewing) return "no viewer could connect to wayvnc";
    if (!Seated) return "no virtual keyboard and pointer on the seat";
    // Away from every control and from the pixels the tests look at.
    if (Message({QStringLiteral("seat seat0 cursor set %1 150").arg(width / scale - 100)}).isEmpty())
      return "the cursor did not move";
    return {};
  }

  // swaymsg with these arguments; its standard output, empty on failure or timeout.
  QByteArray Message(const QStringList& arguments, int timeoutMs = 5000) const {
    return Run("swaymsg", QStringList{QStringLiteral("-s"), SwaySocket} + arguments, timeoutMs);
  }

  // The reply to one of sway's IPC queries (get_tree, get_outputs, get_seats, ...).
  QJsonValue Query(const char* type) const {
    const QByteArray Reply = Message({QStringLiteral("-r"), QStringLiteral("-t"), QString::fromLatin1(type)});
    const QJsonDocument Document = QJsonDocument::fromJson(Reply);
    if (Document.isArray()) return Document.array();
    if (Document.isObject()) return Document.object();
    return {};
  }

  QJsonObject Output() const {
    for (const QJsonValue& Each : Query("get_outputs").toArray())
      if (Each.toObject().value(QStringLiteral("name")).toString() == OutputName) return Each.toObject();
    return {};
  }

  int SeatCapabilities() const {
    const QJsonArray Seats = Query("get_seats").toArray();
    return Seats.isEmpty() ? -1 : Seats.first().toObject().value(QStringLiteral("capabilities")).toInt();
  }

  // The window of process `pid` in the compositor's tree, or an empty object.
  QJsonObject WindowOf(qint64 pid) const {
    std::function<QJsonObject(const QJsonObject&)> Find = [&](const QJsonObject& node) -> QJsonObject {
      if (node.value(QStringLiteral("pid")).toInteger() == pid) return node;
      for (const char* Children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& Child : node.value(QString::fromLatin1(Children)).toArray()) {
          const QJsonObject Found = Find(Child.toObject());
          if (!Found.isEmpty()) return Found;
        }
      }
      return {};
    };
    return Find(Query("get_tree").toObject());
  }

  // The whole output as it is on the screen, in device pixels.
  QImage Screenshot() const {
    const QStringList Arguments{QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-o"), OutputName,
                                QStringLiteral("-")};
    const QByteArray Picture = Run("grim", Arguments, 10000);
    if (Picture.isEmpty()) return {};
    return QImage::fromData(Picture, "PPM").convertToFormat(QImage::Format_RGB32);
  }

  // Types the named keys with a virtual keyboard of wtype's; whether wtype finished cleanly.
  bool Keys(const QStringList& names) const {
    QStringList Arguments;
    for (const QString& Name : names) Arguments << QStringLiteral("-k") << Name;
    QProcess Type;
    Type.setProcessEnvironment(Environment);
    Type.setChildProcessModifier(DieWithParent);
    Type.start(QStringLiteral("wtype"), Arguments);
    return Type.waitForFinished(5000) && Type.exitStatus() == QProcess::NormalExit && Type.exitCode() == 0;
  }

  // A left click of the compositor's own cursor at (x, y) of the output, in logical pixels; the
  // cursor then rests at `restX, restY`, where it covers nothing a test looks at.
  bool Click(int x, int y, int restX, int restY) const {
    const QString Seat = QStringLiteral("seat seat0 cursor ");
    const QByteArray Reply = Message({Seat + QStringLiteral("set %1 %2; ").arg(x).arg(y) + Seat +
                                      QStringLiteral("press button1; ") + Seat + QStringLiteral("release button1; ") +
                                      Seat + QStringLiteral("set %1 %2").arg(restX).arg(restY)});
    return Reply.count("\"success\": true") == 4;
  }

  QProcessEnvironment Environment;  // for a client: native Wayland, no X display

 private:
  QByteArray Run(const char* name, const QStringList& arguments, int timeoutMs) const {
    QProcess Tool;
    Tool.setProcessEnvironment(Environment.isEmpty() ? QProcessEnvironment::systemEnvironment() : Environment);
    Tool.setChildProcessModifier(DieWithParent);
    Tool.start(QString::fromLatin1(name), arguments);
    if (!Tool.waitForFinished(timeoutMs)) {
      Tool.kill();
      Tool.waitForFinished(1000);
      return {};
    }
    return Tool.exitCode() == 0 ? Tool.readAllStandardOutput() : QByteArray();
  }

  // The last lines sway wrote.
  std::string LogTail() const {
    QFile Log(SwayLog);
    if (!Log.open(QIODevice::ReadOnly)) return "(no log)";
    const QByteArray Text = Log.readAll();
    return Text.right(2000).toStdString();
  }

  // A viewer's side of the remote-framebuffer handshake, no security, shared session; the
  // connection stays open, asking for no picture. Whether it got as far as the server's init.
  bool ConnectViewer(const QString& path) {
    CloseViewer();
    const QByteArray Path = path.toLocal8Bit();
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    if (Path.size() >= static_cast<qsizetype>(sizeof Address.sun_path)) return false;
    std::memcpy(Address.sun_path, Path.constData(), static_cast<std::size_t>(Path.size()));
    Viewer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Viewer < 0 || ::connect(Viewer, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0) return false;
    const auto Read = [&](std::size_t count) -> std::optional<QByteArray> {
      QByteArray Bytes;
      while (static_cast<std::size_t>(Bytes.size()) < count) {
        pollfd Wait{Viewer, POLLIN, 0};
        if (::poll(&Wait, 1, 5000) != 1) return std::nullopt;
        char Chunk[256];
        const ssize_t Got = ::read(Viewer, Chunk, std::min(sizeof Chunk, count - static_cast<std::size_t>(Bytes.size())));
        if (Got <= 0) return std::nullopt;
        Bytes.append(Chunk, Got);
      }
      return Bytes;
    };
    const auto Write = [&](const QByteArray& bytes) {
      return ::write(Viewer, bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size();
    };
    const auto Version = Read(12);
    if (!Version || !Version->startsWith("RFB ") || !Write("RFB 003.008\n")) return false;
    const auto Count = Read(1);
    if (!Count || Count->at(0) == 0) return false;
    const auto Types = Read(static_cast<unsigned char>(Count->at(0)));
    if (!Types || !Types->contains('\x01') || !Write(QByteArray(1, '\x01'))) return false;
    const auto Result = Read(4);
    if (!Result || *Result != QByteArray(4, '\0') || !Write(QByteArray(1, '\x01'))) return false;
    return Read(24).has_value();  // the server's init: size, pixel format, name length
  }

  void CloseViewer() {
    if (Viewer >= 0) ::close(Viewer);
    Viewer = -1;
  }
  int Viewer = -1;

  QTemporaryDir ServerDir, ClientDir;
  QString SwaySocket, SwayLog;
  QProcess Sway, Devices;
};

// One run of the program under a Compositor: its window as the compositor has it.
class WaylandRun {
 public:
  WaylandRun(const Compositor& compositor, const QProcessEnvironment& environment) : C(compositor) {
    Program.setProcessEnvironment(environment);
    Program.setChildProcessModifier(DieWithParent);
    Program.setProcessChannelMode(QProcess::SeparateChannels);
  }
  ~WaylandRun() { Stop(Program); }

  // Empty on success, else what failed.
  std::string Start() {
    Program.start(ProgramPath(), {});
    if (!Program.waitForStarted(5000)) return "the program did not start";
    const auto Ended = [&] { return Program.state() == QProcess::NotRunning; };
    // Mapped and tiled: a window in the tree with a size.
    const bool Tiled =
        PollUntil([&] { return Ended() || (!(Window = C.WindowOf(Program.processId())).isEmpty() && !Rect().isEmpty()); },
                  10000);
    if (Ended())
      return "the program ended, exit code " + std::to_string(Program.exitCode()) + ": " +
             Program.readAllStandardError().toStdString();
    if (!Tiled) return "no window of the program's in the compositor's tree";
    return {};
  }

  // Where the compositor put the window, in the output's logical pixels.
  QRect Rect() const {
    const QJsonObject R = Window.value(QStringLiteral("rect")).toObject();
    return {R.value(QStringLiteral("x")).toInt(), R.value(QStringLiteral("y")).toInt(),
            R.value(QStringLiteral("width")).toInt(), R.value(QStringLiteral("height")).toInt()};
  }

  QImage FirstFrame(bool* drawn) const {
    const QRect R = Rect();
    return ScreenshotWhen([this] { return C.Screenshot(); },
                          [&](const QImage& s) { return FrameDrawn(s, R.width(), R.height()); }, 10000, drawn);
  }

  // A click in the middle of the mode button; the cursor then rests in the empty top right.
  bool ClickButton() const {
    const quenlith::ControlLayout& Button = *std::find_if(
        quenlith::WindowControls.begin(), quenlith::WindowControls.end(), [](const auto& c) { return !c.IsSlider; });
    const QRect R = Rect();
    return C.Click(R.x() + Button.Left + Button.Width / 2, R.y() + Button.Top + Button.Height / 2, R.right() - 100,
                   R.y() + 150);
  }

  const Compositor& C;
  QProcess Program;
  QJsonObject Window;
};

class NativeWayland : public ::testing::Test {
 protected:
  static constexpr int OutputW = 1024;
  static constexpr int OutputH = 768;

  void SetUp() override {
    const std::string Failed = Sway.Start(OutputW, OutputH);
    ASSERT_TRUE(Failed.empty()) << Failed;
  }

  Compositor Sway;
};

TEST_F(NativeWayland, TheCompositorTilesTheWindowOverItsOutputAndTheFrameCoversAllOfIt) {
  WaylandRun P(Sway, Sway.Environment);
  const std::string Failed = P.Start();
  ASSERT_TRUE(Failed.empty()) << Failed;
  // A native client of the compositor's, not one through an X server.
  EXPECT_EQ(P.Window.value(QStringLiteral("shell")).toString(), QStringLiteral("xdg_shell"));
  EXPECT_EQ(P.Window.value(QStringLiteral("name")).toString(), QStringLiteral("FQuenlith"));
  EXPECT_EQ(P.Rect(), QRect(0, 0, OutputW, OutputH)) << "the window does not cover the output";

  bool Drawn = false;
  const QImage Shot = P.FirstFrame(&Drawn);
  Shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/wayland_window_default.png"));  // for a look after a failure
  ASSERT_TRUE(Drawn) << "no frame at " << OutputW << "x" << OutputH << " within 10 s";
  // The screenshot is the whole output: the frame's edges are the output's.
  for (const PixelCheck& c : FirstFrameChecks(OutputW, OutputH))
    EXPECT_EQ(Shot.pixel(c.X, c.Y), c.Expected) << c.Name << " at " << c.X << "," << c.Y;
  ExpectLabels(Shot, 1);
  EXPECT_EQ(P.Program.state(), QProcess::Running);
}

TEST_F(NativeWayland, KeysMoveASliderAndTheButtonSwitchesTheModeByClickAndByKey) {
  ScreenReader Reader;
  std::string Failed = Reader.Start(Sway.Environment);
  ASSERT_TRUE(Failed.empty()) << Failed;
  QProcessEnvironment Environment = Reader.Environment;
  // Qt's bridge otherwise waits for the desktop to say a reader is running.
  Environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  Environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
  WaylandRun P(Sway, Environment);
  Failed = P.Start();
  ASSERT_TRUE(Failed.empty()) << Failed;
  bool Drawn = false;
  const QImage Before = P.FirstFrame(&Drawn);
  ASSERT_TRUE(Drawn) << "no frame within 10 s";
  const int W = P.Rect().width(), MidY = P.Rect().height() / 2;

  // The reader's view: Ref Pos's value and the button's name, as they are now.
  const std::optional<AccessibleRef> App = Reader.Application(QStringLiteral("quenlith"), 10000);
  ASSERT_TRUE(App.has_value()) << "no application named quenlith on the accessibility bus";
  const auto Read = [&](QString& refPos, QString& caption) {
    for (const AccessibleRef& Ref : Reader.Descendants(*App)) {
      const QString Role = Reader.RoleName(Ref);
      const QString Name = Reader.Property(Ref, "Accessible", "Name").toString();
      if (Role == QLatin1String("slider") && Name == QLatin1String("Ref Pos"))
        refPos = QString::fromStdString(
            quenlith::FormatFixed(Reader.Property(Ref, "Value", "CurrentValue").toDouble(), 5, 2, '.'));
      if (Role == QLatin1String("push button")) caption = Name;
    }
  };
  // Waits up to 5 s for the reader to read these.
  const auto ReadsWithin = [&](const QString& refPos, const QString& caption, QString& readRefPos,
                               QString& readCaption) {
    PollUntil(
        [&] {
          Read(readRefPos, readCaption);
          return readRefPos == refPos && readCaption == caption;
        },
        5000, 100);
  };
  QString RefPos, Caption;
  Read(RefPos, Caption);
  ASSERT_EQ(RefPos, QStringLiteral("140.00"));
  ASSERT_EQ(Caption, QStringLiteral("Change to Fast Time"));

  // The first control has the focus as the window opens. Tab to the fourth, SetPos, and move it
  // one step: 141 m, its label redrawn and the band up to the window's right edge white.
  const QRect SetPosLabel(272, 28, 150, 12);
  const QPoint Band(W - 10, MidY - 40);
  const QString Tab = QStringLiteral("Tab");
  ASSERT_TRUE(Sway.Keys({Tab, Tab, Tab, QStringLiteral("Right")}));
  bool Changed = false;
  ScreenshotWhen(
      [&] { return Sway.Screenshot(); },
      [&](const QImage& s) { return s.copy(SetPosLabel) != Before.copy(SetPosLabel) && s.pixel(Band) == White; }, 5000,
      &Changed);
  ASSERT_TRUE(Changed) << "the SetPos label and band did not change";
  ReadsWithin(QStringLiteral("141.00"), QStringLiteral("Change to Fast Time"), RefPos, Caption);
  EXPECT_EQ(RefPos, QStringLiteral("141.00")) << "the keys did not reach Ref Pos";

  // A click: fast time, the button naming the mode the next press selects; the band stays
  // until the next sweep reset, which fast time brings within seconds.
  ASSERT_TRUE(P.ClickButton());
  ReadsWithin(QStringLiteral("141.00"), QStringLiteral("Change to Real Time"), RefPos, Caption);
  EXPECT_EQ(Caption, QStringLiteral("Change to Real Time"));
  bool Reset = false;
  // Real time would take a minute; the allowance leaves room for sanitizer builds.
  const QImage After = ScreenshotWhen(
      [&] { return Sway.Screenshot(); }, [&](const QImage& s) { return s.pixel(Band) == Grey; }, 20000, &Reset);
  ASSERT_TRUE(Reset) << "no sweep reset within 20 s of the click";
  // The new run's target marker stands at 4 x 141 + 21.
  EXPECT_EQ(After.pixel(585, MidY - 65), Red);
  EXPECT_EQ(After.pixel(581, MidY - 65), Grey);

  // The click left the focus on the button: Space presses it again, back to real time.
  ASSERT_TRUE(Sway.Keys({QStringLiteral("space")}));
  ReadsWithin(QStringLiteral("141.00"), QStringLiteral("Change to Fast Time"), RefPos, Caption);
  EXPECT_EQ(Caption, QStringLiteral("Change to Fast Time"));
  EXPECT_EQ(P.Program.state(), QProcess::Running);
}

// At output scale 2 the compositor asks for buffers of twice the window's logical size: the
// picture is held and drawn at that resolution, each logical pixel a block of 2 x 2.
TEST(NativeWaylandAtScaleTwo, ThePictureCoversTheOutputAtDeviceResolution) {
  constexpr int W = 1024, H = 768;
  Compositor Sway;
  std::string Failed = Sway.Start(2 * W, 2 * H, 2);
  ASSERT_TRUE(Failed.empty()) << Failed;
  WaylandRun P(Sway, Sway.Environment);
  Failed = P.Start();
  ASSERT_TRUE(Failed.empty()) << Failed;
  EXPECT_EQ(P.Rect(), QRect(0, 0, W, H)) << "logical pixels";
  const auto Block = [](const QImage& shot, int x, int y, QRgb colour) {
    return shot.pixel(2 * x, 2 * y) == colour && shot.pixel(2 * x + 1, 2 * y) == colour &&
           shot.pixel(2 * x, 2 * y + 1) == colour && shot.pixel(2 * x + 1, 2 * y + 1) == colour;
  };
  bool Drawn = false;
  const QImage Shot = ScreenshotWhen(
      [&] { return Sway.Screenshot(); },
      [&](const QImage& s) {
        return s.size() == QSize(2 * W, 2 * H) && Block(s, W / 2, H - 140, Red) && Block(s, 581, H / 2 - 60, Red);
      },
      10000, &Drawn);
  Shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/wayland_window_scale2.png"));
  ASSERT_TRUE(Drawn) << "no frame at " << 2 * W << "x" << 2 * H << " device pixels within 10 s";
  for (const PixelCheck& c : FirstFrameChecks(W, H)) EXPECT_TRUE(Block(Shot, c.X, c.Y, c.Expected)) << c.Name;
  // The labels are the font laid out at the device resolution, not the small one blown up,
  // which would pass every check above.
  ExpectLabels(Shot, 2);
  const QImage Small = Rendered(QString::fromLatin1(FirstLabels[0].Text), Black, Grey);
  EXPECT_NE(Shot.copy(2 * FirstLabels[0].Left, 2 * FirstLabels[0].Top, 2 * Small.width(), 2 * Small.height()),
            Small.scaled(2 * Small.width(), 2 * Small.height()))
      << "the picture is the one at scale 1, enlarged";
  EXPECT_EQ(P.Program.state(), QProcess::Running);
}

// The compositor's close, in either mode, and a signal: each ends the program with code 0, down
// to the last of its Wayland connection's teardown.
TEST_F(NativeWayland, TheCompositorsCloseAndASignalEndTheProgramWithExitCodeZero) {
  struct Case {
    const char* Name;
    bool FastTime;  // a forgotten process would burn a core there
    int Signal;     // 0: the compositor closes the window
  };
  const Case Cases[] = {{"closed in real time", false, 0}, {"closed in fast time", true, 0}, {"SIGTERM", false, SIGTERM}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    WaylandRun P(Sway, Sway.Environment);
    const std::string Failed = P.Start();
    ASSERT_TRUE(Failed.empty()) << Failed;
    bool Drawn = false;
    const QImage First = P.FirstFrame(&Drawn);
    ASSERT_TRUE(Drawn) << "no frame within 10 s";
    if (c.FastTime) {
      ASSERT_TRUE(P.ClickButton());
      // Fast time shows as traces over the chart's right half, which real time's first sweep
      // reaches only after half a minute.
      const QRect R = P.Rect();
      const QRect RightHalf(R.width() / 2, R.height() - 340, R.width() / 2 - 1, 330);
      bool Swept = false;
      ScreenshotWhen([&] { return Sway.Screenshot(); },
                     [&](const QImage& s) { return s.copy(RightHalf) != First.copy(RightHalf); }, 20000, &Swept);
      ASSERT_TRUE(Swept) << "no fast-time sweep within 20 s of the click";
    }
    QElapsedTimer Closing;
    Closing.start();
    if (c.Signal) {
      ::kill(static_cast<pid_t>(P.Program.processId()), c.Signal);
    } else {
      // The compositor closes the focused window, which must be the program's.
      ASSERT_TRUE(Sway.WindowOf(P.Program.processId()).value(QStringLiteral("focused")).toBool());
      ASSERT_FALSE(Sway.Message({QStringLiteral("kill")}).isEmpty()) << "swaymsg kill failed";
    }
    // Ending is the condition; the allowance is for a machine loaded well beyond two busy cores.
    std::string How;
    EXPECT_TRUE(EndedCleanly(P.Program, 20000, &How)) << How;
    std::printf("%s: ended %.2f s after\n", c.Name, Closing.elapsed() / 1000.0);
  }
}

}  // namespace
