#pragma once
// A headless Wayland compositor of the caller's own: sway on a headless output, with virtual
// input devices on its seat, and the tools that look at it and type and click on it.
// scripts/display-server.sh starts the same sway for the scripts.
//
// A headless compositor has no input devices, so its seat offers clients no keyboard or
// pointer. wayvnc, started before the program, registers a virtual keyboard and a virtual
// pointer with the seat for as long as it runs, as a remote-desktop session would: the window
// binds wl_keyboard and wl_pointer at start-up like on a desktop. Keys are then typed by
// wtype's virtual keyboard, and clicks made by sway's own cursor commands, so that what reaches
// the program is the wl_keyboard and wl_pointer events the compositor sends a focused window.
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "PollUntil.h"
#include "ProgramRun.h"

namespace quenlith::testing {

inline const QString WaylandOutputName = QStringLiteral("HEADLESS-1");

// A headless sway of the caller's own, with wayvnc's virtual input devices on its seat.
class Compositor : public WindowSystem {
 public:
  ~Compositor() override {
    CloseViewer();
    Stop(Devices);
    Stop(Sway);
  }

  // An output of width x height device pixels at `scale`. Empty on success, else what failed.
  std::string Start(int width, int height, qreal scale = 1) {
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
                     .arg(WaylandOutputName)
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
    const bool Up = PollUntil(
        [&] { return SwayEnded() || Output().value(QStringLiteral("name")).toString() == WaylandOutputName; }, 30000);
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
    Devices.start(QStringLiteral("wayvnc"),
                  {QStringLiteral("-C"), DevicesConfig, QStringLiteral("-o"), WaylandOutputName, QStringLiteral("-u"),
                   ClientDir.filePath(QStringLiteral("vnc.sock"))});
    if (!Devices.waitForStarted(5000)) return "wayvnc did not start";
    // Newer wayvnc (0.9 on Debian 13) puts its devices on the seat only while a viewer is
    // connected; 0.5 (Debian 12) from the start. A viewer stays connected either way.
    const auto DevicesEnded = [&] { return Devices.state() == QProcess::NotRunning; };
    const bool Viewing = PollUntil(
        [&] { return DevicesEnded() || ConnectViewer(ClientDir.filePath(QStringLiteral("vnc.sock"))); }, 30000);
    // wl_seat's capabilities: 1 pointer, 2 keyboard.
    const bool Seated = Viewing && PollUntil([&] { return DevicesEnded() || SeatCapabilities() == 3; }, 30000);
    if (DevicesEnded()) return "wayvnc ended, exit code " + std::to_string(Devices.exitCode());
    if (!Viewing) return "no viewer could connect to wayvnc";
    if (!Seated) return "no virtual keyboard and pointer on the seat";
    // Away from every control and from the pixels the tests look at.
    if (Message({QStringLiteral("seat seat0 cursor set %1 150").arg(static_cast<int>(width / scale) - 100)}).isEmpty())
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

  QJsonObject Output(const QString& name = WaylandOutputName) const {
    for (const QJsonValue& Each : Query("get_outputs").toArray())
      if (Each.toObject().value(QStringLiteral("name")).toString() == name) return Each.toObject();
    return {};
  }

  // Another output, of width x height device pixels at `scale`, right of those there are; its
  // name, or empty when sway made none or did not set it up within 10 s. The focus stays where
  // it was, so that a window opens on the first output.
  QString AddOutput(int width, int height, qreal scale) {
    QStringList Before;
    for (const QJsonValue& Each : Query("get_outputs").toArray())
      Before << Each.toObject().value(QStringLiteral("name")).toString();
    if (Message({QStringLiteral("create_output")}).isEmpty()) return {};
    QString Name;
    PollUntil(
        [&] {
          for (const QJsonValue& Each : Query("get_outputs").toArray()) {
            const QString Named = Each.toObject().value(QStringLiteral("name")).toString();
            if (!Before.contains(Named)) Name = Named;
          }
          return !Name.isEmpty();
        },
        10000);
    if (Name.isEmpty()) return {};
    const QString Setting =
        QStringLiteral("output %1 resolution %2x%3 scale %4").arg(Name).arg(width).arg(height).arg(scale);
    if (Message({Setting + QStringLiteral("; focus output ") + WaylandOutputName}).count("\"success\": true") != 2)
      return {};
    const bool Set = PollUntil(
        [&] {
          const QJsonObject O = Output(Name);
          const QJsonObject Mode = O.value(QStringLiteral("current_mode")).toObject();
          return O.value(QStringLiteral("scale")).toDouble() == scale &&
                 Mode.value(QStringLiteral("width")).toInt() == width &&
                 Mode.value(QStringLiteral("height")).toInt() == height;
        },
        10000);
    return Set ? Name : QString();
  }

  int SeatCapabilities() const {
    const QJsonArray Seats = Query("get_seats").toArray();
    return Seats.isEmpty() ? -1 : Seats.first().toObject().value(QStringLiteral("capabilities")).toInt();
  }

  // The window of process `pid` in the compositor's tree, or an empty object.
  QJsonObject WindowOf(qint64 pid) const { return Node(QStringLiteral("pid"), pid); }

  // The first node in the compositor's tree whose `key` is `value`, or an empty object.
  QJsonObject Node(const QString& key, qint64 value) const {
    std::function<QJsonObject(const QJsonObject&)> Find = [&](const QJsonObject& node) -> QJsonObject {
      if (node.value(key).toInteger(-1) == value) return node;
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
  QImage Screenshot(const QString& output = WaylandOutputName) const {
    const QStringList Arguments{QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-o"), output,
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
    const QByteArray Reply =
        Message({Seat + QStringLiteral("set %1 %2; ").arg(x).arg(y) + Seat + QStringLiteral("press button1; ") + Seat +
                 QStringLiteral("release button1; ") + Seat + QStringLiteral("set %1 %2").arg(restX).arg(restY)});
    return Reply.count("\"success\": true") == 4;
  }

  // The program's window is the node of its process in the compositor's tree, named by its id.
  QString FindWindow(qint64 pid) const override {
    const QJsonObject Window = WindowOf(pid);
    return Window.isEmpty() ? QString() : QString::number(Window.value(QStringLiteral("id")).toInteger());
  }

  // Where the compositor put the window, in the output's logical pixels.
  QRect Geometry(const QString& window) const override {
    const QJsonObject R = Node(QStringLiteral("id"), window.toLongLong()).value(QStringLiteral("rect")).toObject();
    return {R.value(QStringLiteral("x")).toInt(), R.value(QStringLiteral("y")).toInt(),
            R.value(QStringLiteral("width")).toInt(), R.value(QStringLiteral("height")).toInt()};
  }

  // The part of the output the window covers, in device pixels.
  QImage Screenshot(const QString&, const QRect& place) const override {
    const QString Region =
        QStringLiteral("%1,%2 %3x%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
    const QByteArray Picture =
        Run("grim", {QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-g"), Region, QStringLiteral("-")},
            10000);
    if (Picture.isEmpty()) return {};
    return QImage::fromData(Picture, "PPM").convertToFormat(QImage::Format_RGB32);
  }

  // The compositor's own cursor clicks; it then rests in the window's empty top right.
  bool Click(const QString&, const QRect& place, int x, int y) const override {
    return Click(place.x() + x, place.y() + y, place.right() - 100, place.y() + 150);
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
        const ssize_t Got =
            ::read(Viewer, Chunk, std::min(sizeof Chunk, count - static_cast<std::size_t>(Bytes.size())));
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

}  // namespace quenlith::testing
