#pragma once
// An X display that no server serves while the test holds it: a client that connects to it is
// refused, whatever else runs on the machine.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "DisplayNumbers.h"

namespace quenlith::testing {

// The display's lock file is the test's, as an X server takes a display, so that no server
// started beside the test (xvfb-run -a, Xvfb -displayfd) takes its number; its sockets (the
// abstract one a client tries first on Linux, then the one in /tmp/.X11-unix) are bound by the
// test and never listened on, so a connection to either is refused.
class UnservedDisplay {
 public:
  UnservedDisplay() {
    const DisplayRange Range = ChosenDisplays();
    if (!Range.Error.empty()) return;
    for (int n = Range.First; n <= Range.Last && Number < 0; ++n) Take(n);
  }
  ~UnservedDisplay() { Release(); }
  UnservedDisplay(const UnservedDisplay&) = delete;
  UnservedDisplay& operator=(const UnservedDisplay&) = delete;

  // ":N", or empty when no number could be held.
  QString Name() const { return Number < 0 ? QString() : QStringLiteral(":%1").arg(Number); }

 private:
  static QString Lock(int n) { return QStringLiteral("/tmp/.X%1-lock").arg(n); }
  static QString Path(int n) { return QStringLiteral("/tmp/.X11-unix/X%1").arg(n); }

  // A socket bound at `path` (a leading '@' for the abstract namespace); -1 if it is taken.
  static int Bound(const QString& path) {
    const QByteArray Name = path.toLocal8Bit();
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(Name.size()) >= sizeof Address.sun_path) return -1;
    std::memcpy(Address.sun_path, Name.constData(), static_cast<std::size_t>(Name.size()));
    if (Address.sun_path[0] == '@') Address.sun_path[0] = '\0';
    const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Socket < 0) return -1;
    const auto Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<std::size_t>(Name.size()));
    if (bind(Socket, reinterpret_cast<const sockaddr*>(&Address), Length) != 0) {
      close(Socket);
      return -1;
    }
    return Socket;
  }

  void Take(int n) {
    const QByteArray LockFile = Lock(n).toLocal8Bit();
    const int Held = open(LockFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (Held < 0) return;
    // As an X server writes it: a stale one names a process that is gone.
    char Pid[16];
    const int Length = std::snprintf(Pid, sizeof Pid, "%10d\n", static_cast<int>(getpid()));
    const bool Written = write(Held, Pid, static_cast<std::size_t>(Length)) == Length;
    close(Held);
    Number = n;
    Abstract = Bound(QLatin1Char('@') + Path(n));
    struct stat Directory {};
    const bool HasDirectory = stat("/tmp/.X11-unix", &Directory) == 0;
    // Where the directory is missing a connection there fails as well.
    if (HasDirectory) Filesystem = Bound(Path(n));
    if (!Written || Abstract < 0 || (HasDirectory && Filesystem < 0)) Release();
  }

  void Release() {
    if (Number < 0) return;
    if (Abstract >= 0) close(Abstract);
    if (Filesystem >= 0) {
      close(Filesystem);
      unlink(Path(Number).toLocal8Bit().constData());
    }
    unlink(Lock(Number).toLocal8Bit().constData());
    Number = Abstract = Filesystem = -1;
  }

  int Number = -1;
  int Abstract = -1;
  int Filesystem = -1;
};

}  // namespace quenlith::testing
