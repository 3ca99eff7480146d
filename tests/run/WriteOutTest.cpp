// Writing a result to a path: a file replaced only once the new one is whole, and everything
// that is not a file (a device, a named pipe, a socket, a descriptor) written in place and
// left as it was. Every path is made in the test's own folder; nothing of the machine's /dev
// is touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PipeReader.h"
#include "PollUntil.h"
#include "WriteOut.h"

namespace quenlith::testing {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed after it.
class WriteOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Template = (fs::temp_directory_path() / "write-out-XXXXXX").string();
    ASSERT_NE(mkdtemp(Template.data()), nullptr) << std::strerror(errno);
    Folder = Template;
  }
  void TearDown() override { fs::remove_all(Folder); }

  std::string At(const char* name) const { return (Folder / name).string(); }

  // Everything in the folder, hidden names included.
  std::vector<std::string> Entries() const {
    std::vector<std::string> Names;
    for (const auto& e : fs::directory_iterator(Folder)) Names.push_back(e.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }

  fs::path Folder;
};

// Several pieces, the largest beyond any buffer, so that joins and big writes both show.
std::string Text() {
  std::string t;
  for (int i = 0; i < 20000; ++i) t += "line " + std::to_string(i) + ",0.1,-2.5e-07\n";
  return t;
}

std::function<bool(const TextSink&)> Fill(const std::string& text) {
  return [&text](const TextSink& sink) {
    return sink(std::string_view(text).substr(0, 10)) && sink(std::string_view(text).substr(10, 70000)) &&
           sink(std::string_view(text).substr(70010));
  };
}

std::string Contents(const std::string& path) {
  std::ifstream In(path, std::ios::binary);
  std::stringstream s;
  s << In.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

mode_t Type(const std::string& path) {
  struct stat s {};
  EXPECT_EQ(lstat(path.c_str(), &s), 0) << path;
  return s.st_mode & S_IFMT;
}

TEST_F(WriteOutTest, AFileIsReplacedWholeThroughItsLinksAndKeepsItsPermissions) {
  const std::string T = Text();
  // A new name.
  EXPECT_EQ(WriteOut(At("new.csv"), Fill(T)), "");
  EXPECT_EQ(Contents(At("new.csv")), T);

  // A file behind a symbolic link, with a second hard link and permissions of its own.
  Put(At("real.csv"), "old\n");
  ASSERT_EQ(chmod(At("real.csv").c_str(), 0640), 0);
  ASSERT_EQ(symlink("real.csv", At("link.csv").c_str()), 0);
  ASSERT_EQ(link(At("real.csv").c_str(), At("hard.csv").c_str()), 0);
  EXPECT_EQ(WriteOut(At("link.csv"), Fill(T)), "");
  EXPECT_EQ(Type(At("link.csv")), S_IFLNK) << "the link was replaced";
  EXPECT_EQ(Contents(At("real.csv")), T);
  EXPECT_EQ(Contents(At("hard.csv")), "old\n") << "a hard link keeps what was there";
  struct stat s {};
  ASSERT_EQ(stat(At("real.csv").c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"hard.csv", "link.csv", "new.csv", "real.csv"}));
}

TEST_F(WriteOutTest, AFailureLeavesWhatWasThereAndNothingBeside) {
  Put(At("kept.csv"), "kept\n");
  int Pieces = 0;
  const auto CutShort = [&Pieces](const TextSink& sink) { return sink("a,b\n") && ++Pieces < 1; };
  EXPECT_FALSE(WriteOut(At("kept.csv"), CutShort).empty());
  EXPECT_EQ(Contents(At("kept.csv")), "kept\n");

  const std::string T = Text();
  struct Case {
    std::string Path;
    const char* Reason;
  };
  const Case Cases[] = {
      {At("missing/run.csv"), "No such file or directory"},
      {Folder.string(), "it is a folder"},
      {"", "no file was named"},
  };
  for (const Case& c : Cases) EXPECT_EQ(WriteOut(c.Path, Fill(T)), c.Reason) << c.Path;
  // A loop of links ends.
  ASSERT_EQ(symlink("b", At("a").c_str()), 0);
  ASSERT_EQ(symlink("a", At("b").c_str()), 0);
  EXPECT_EQ(WriteOut(At("a"), Fill(T)), std::strerror(ELOOP));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a", "b", "kept.csv"}));
}

// A file its user may not write stays as it is, although the folder would let a rename
// replace it. Root may write any file, so as root the write is tried as another user.
TEST_F(WriteOutTest, AFileItsUserMayNotWriteIsRefused) {
  Put(At("read-only.csv"), "kept\n");
  ASSERT_EQ(chmod(At("read-only.csv").c_str(), 0444), 0);
  ASSERT_EQ(chmod(Folder.c_str(), 0777), 0);
  const std::string Path = At("read-only.csv");
  const std::string T = Text();
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    // Refused for the file's sake, not because its folder cannot be reached.
    if (access(Folder.c_str(), W_OK | X_OK) != 0) _exit(3);
    _exit(WriteOut(Path, Fill(T)) == std::strerror(EACCES) ? 0 : 1);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0)
      << "1: not refused with \"Permission denied\"; 2: could not become another user; 3: the folder "
         "cannot be reached (TMPDIR)";
  EXPECT_EQ(Contents(Path), "kept\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"read-only.csv"});
}

// What is not a file stays what it was, and what was written reaches it whole.
TEST_F(WriteOutTest, ANamedPipeIsWrittenInPlaceToItsReader) {
  const std::string T = Text();
  ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
  {
    PipeReader Reader(At("fifo"));
    ASSERT_TRUE(Reader.Opened());
    EXPECT_EQ(WriteOut(At("fifo"), Fill(T)), "");
    EXPECT_EQ(Reader.Finish(), T);
  }
  // A reader that leaves early: a failure, and this process goes on (no SIGPIPE).
  {
    PipeReader Reader(At("fifo"), 100);
    EXPECT_EQ(WriteOut(At("fifo"), Fill(T)), std::strerror(EPIPE));
    EXPECT_EQ(Reader.Finish(), T.substr(0, 100));
  }
  EXPECT_EQ(Type(At("fifo")), S_IFIFO);
  EXPECT_EQ(Entries(), std::vector<std::string>{"fifo"});
}

// The window's way: it never waits on a pipe that nobody reads, nor on one that stops reading.
TEST_F(WriteOutTest, AStoppableWriteNeverWaitsForAReader) {
  const std::string T = Text();
  ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
  std::atomic<bool> Stop{false};
  EXPECT_EQ(WriteOut(At("fifo"), Fill(T), &Stop), "no program is reading from it");

  // Open but never read: the write fills the pipe and waits, until it is told to stop.
  const int Idle = open(At("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(Idle, 0);
  std::thread Stopper([&] {
    PollUntil(
        [&] {
          int Queued = 0;
          return ioctl(Idle, FIONREAD, &Queued) == 0 && Queued >= 4096;
        },
        20000, 1);
    Stop = true;
  });
  EXPECT_EQ(WriteOut(At("fifo"), Fill(T), &Stop), "the writing was stopped");
  Stopper.join();
  close(Idle);
}

// Devices made here, as the machine's /dev/null and /dev/full are: needs root, as CI runs.
TEST_F(WriteOutTest, ADeviceIsWrittenInPlace) {
  struct Case {
    const char* Name;
    unsigned Minor;
    std::string Failure;
  };
  const Case Cases[] = {{"null", 3, ""}, {"full", 7, std::strerror(ENOSPC)}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    if (mknod(At(c.Name).c_str(), S_IFCHR | 0666, makedev(1, c.Minor)) != 0) {
      if (errno == EPERM && geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
      FAIL() << std::strerror(errno);
    }
    EXPECT_EQ(WriteOut(At(c.Name), Fill(Text())), c.Failure);
    EXPECT_EQ(Type(At(c.Name)), S_IFCHR);
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"full", "null"}));
}

TEST_F(WriteOutTest, ASocketIsConnectedToAndWritten) {
  const std::string T = Text();
  const int Listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  const std::string Path = At("socket");
  ASSERT_LT(Path.size(), sizeof Address.sun_path);
  std::strcpy(Address.sun_path, Path.c_str());
  ASSERT_EQ(bind(Listening, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0) << std::strerror(errno);
  ASSERT_EQ(listen(Listening, 1), 0);
  std::string Got;
  std::thread Server([&] {
    const int Peer = accept(Listening, nullptr, nullptr);
    char Buffer[65536];
    for (ssize_t n; Peer >= 0 && (n = read(Peer, Buffer, sizeof Buffer)) > 0;) Got.append(Buffer, n);
    if (Peer >= 0) close(Peer);
  });
  EXPECT_EQ(WriteOut(Path, Fill(T)), "");
  Server.join();
  close(Listening);
  EXPECT_EQ(Got, T);
  EXPECT_EQ(Type(Path), S_IFSOCK);
}

// /dev/stdout and /dev/fd/N name a descriptor this process holds: written where it stands, in
// its mode, and left open.
TEST_F(WriteOutTest, AnOpenDescriptorIsWrittenWhereItStands) {
  const std::string T = Text();
  Put(At("log"), "before\n");
  const int Log = open(At("log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(Log, 0);
  EXPECT_EQ(WriteOut("/dev/fd/" + std::to_string(Log), Fill(T)), "");
  EXPECT_EQ(WriteOut("/proc/self/fd/" + std::to_string(Log), Fill(T)), "");
  EXPECT_EQ(fcntl(Log, F_GETFD), FD_CLOEXEC) << "the descriptor was closed";
  close(Log);
  EXPECT_EQ(Contents(At("log")), "before\n" + T + T);
  EXPECT_EQ(Type(At("log")), S_IFREG);

  // A pipe, read on another thread.
  int Ends[2];
  ASSERT_EQ(pipe2(Ends, O_CLOEXEC), 0);
  std::string Got;
  std::thread Reader([&] {
    char Buffer[65536];
    for (ssize_t n; (n = read(Ends[0], Buffer, sizeof Buffer)) > 0;) Got.append(Buffer, n);
  });
  EXPECT_EQ(WriteOut("/dev/fd/" + std::to_string(Ends[1]), Fill(T)), "");
  close(Ends[1]);
  Reader.join();
  close(Ends[0]);
  EXPECT_EQ(Got, T);
  EXPECT_EQ(Entries(), std::vector<std::string>{"log"});
}

}  // namespace
}  // namespace quenlith::testing
