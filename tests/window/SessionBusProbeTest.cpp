// The start-up probe of the session bus: a bus that answers, one that is not there, and ones
// that take the connection and fall silent, each told apart within the bound, and the absent
// and answering ones long before it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "FakeBus.h"
#include "SessionBusProbe.h"

namespace quenlith::testing {
namespace {

constexpr std::chrono::milliseconds Bound{1000};

const char* Named(BusAnswer a) {
  switch (a) {
    case BusAnswer::Answers:
      return "answers";
    case BusAnswer::Absent:
      return "absent";
    case BusAnswer::Deaf:
      return "deaf";
    case BusAnswer::Unknown:
      return "unknown";
  }
  return "?";
}

// A socket file that refuses connections, as one a bus left behind: bound, never listened on.
bool LeaveRefusingSocket(const std::string& path) {
  const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  std::memcpy(Address.sun_path, path.data(), path.size());
  const bool Left = Fd >= 0 && bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
  if (Fd >= 0) close(Fd);
  return Left;
}

TEST(SessionBusProbe, TellsAnAnsweringBusFromAnAbsentAndADeafOneWithinTheBound) {
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  const std::string Here = Dir.path().toStdString();
  FakeBus Silent(Here + "/silent", FakeBus::Manner::Silent);
  FakeBus GreetOnly(Here + "/greet-only", FakeBus::Manner::GreetOnly);
  const std::string AbstractName = Here + "/abstract";
  FakeBus SilentAbstract(AbstractName, FakeBus::Manner::Silent, true);
  ASSERT_TRUE(Silent.Listening && GreetOnly.Listening && SilentAbstract.Listening);
  ASSERT_TRUE(LeaveRefusingSocket(Here + "/refusing"));

  // A real bus, as the session has one.
  QProcess Daemon;
  Daemon.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  ASSERT_TRUE(Daemon.waitForStarted(5000)) << "dbus-daemon did not start (scripts/install-deps.sh installs it)";
  QElapsedTimer Waited;
  Waited.start();
  while (!Daemon.canReadLine() && Waited.elapsed() < 10000) Daemon.waitForReadyRead(100);
  const std::string Live = QString::fromLatin1(Daemon.readLine()).trimmed().toStdString();
  ASSERT_FALSE(Live.empty()) << "dbus-daemon gave no address";

  struct Case {
    std::string Address;
    BusAnswer Expected;
  };
  const Case Cases[] = {
      {Live, BusAnswer::Answers},
      {"unix:path=" + Here + "/nothing", BusAnswer::Absent},
      {"unix:path=" + Here + "/refusing", BusAnswer::Absent},
      {"unix:path=" + Here + "/silent", BusAnswer::Deaf},
      {"unix:path=" + Here + "/silent,guid=0123456789abcdef0123456789abcdef", BusAnswer::Deaf},
      {"unix:path=" + Here + "/greet-only", BusAnswer::Deaf},
      {"unix:abstract=" + AbstractName, BusAnswer::Deaf},
      // Alternatives in order, the next only where one took no connection.
      {"unix:path=" + Here + "/nothing;" + Live, BusAnswer::Answers},
      {"unix:path=" + Here + "/refusing;unix:path=" + Here + "/silent", BusAnswer::Deaf},
      {"unix:path=" + Here + "/silent;" + Live, BusAnswer::Deaf},
      // Escaped values: "%2f" is "/".
      {"unix:path=" + Here + "%2fsilent", BusAnswer::Deaf},
      // What it cannot follow is left to Qt.
      {"autolaunch:", BusAnswer::Unknown},
      {"unix:tmpdir=/tmp", BusAnswer::Unknown},
      {"no address", BusAnswer::Unknown},
      {"unix:path=" + Here + "/silent%2", BusAnswer::Unknown},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Address);
    QElapsedTimer Took;
    Took.start();
    const BusAnswer Answer = ProbeBus(c.Address, Bound);
    const qint64 Ms = Took.elapsed();
    EXPECT_STREQ(Named(Answer), Named(c.Expected));
    // Never past the bound; and only a deaf bus costs it.
    EXPECT_LT(Ms, Bound.count() + 1000);
    if (c.Expected != BusAnswer::Deaf) {
      EXPECT_LT(Ms, Bound.count() / 2) << "the bound was spent on it";
    }
  }
  EXPECT_GT(Silent.Taken.load(), 0);
  EXPECT_GT(GreetOnly.Taken.load(), 0);
  Daemon.kill();
  Daemon.waitForFinished(5000);
}

}  // namespace
}  // namespace quenlith::testing
