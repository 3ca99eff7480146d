#include "WriteOut.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

namespace quenlith {

namespace {

// The system's words for an error, in English as the rest of the program's: strerror would
// answer in the user's language once a window's toolkit has set the locale. Also safe on any
// thread, which strerror is not promised to be.
std::string Reason(int error) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
  if (const char* Words = strerrordesc_np(error)) return Words;
  return "error " + std::to_string(error);
#else
  return std::strerror(error);
#endif
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t Slash = path.rfind('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : path.substr(0, Slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t Slash = path.rfind('/');
  return Slash == std::string::npos ? path : path.substr(Slash + 1);
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Takes `prefix` off the front of `text`, and says whether it was there.
bool Consume(std::string_view& text, std::string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Takes a run of digits off the front of `text`.
std::string_view ConsumeDigits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  const std::string_view Digits = text.substr(0, n);
  text.remove_prefix(n);
  return Digits;
}

// A process's open descriptor named in /proc (/proc/<pid>/fd/<n>, or a thread's, reached
// through /dev/fd or /proc/self): whose, and which.
struct DescriptorName {
  long Process;
  int Descriptor;
};

std::optional<DescriptorName> DescriptorNamed(const std::string& link) {
  const std::string Name = NameOf(link);
  if (!AllDigits(Name) || Name.size() > 9) return std::nullopt;
  char Real[PATH_MAX];
  if (!realpath(DirectoryOf(link).c_str(), Real)) return std::nullopt;
  std::string_view Folder = Real;
  if (!Consume(Folder, "/proc/")) return std::nullopt;
  const std::string_view Process = ConsumeDigits(Folder);
  if (Process.empty() || Process.size() > 9) return std::nullopt;
  if (Consume(Folder, "/task/") && ConsumeDigits(Folder).empty()) return std::nullopt;
  if (Folder != "/fd") return std::nullopt;
  return DescriptorName{std::atol(std::string(Process).c_str()), std::atoi(Name.c_str())};
}

// Where a path leads.
struct Target {
  enum class Kind { Replace, InPlace, Descriptor } How = Kind::Replace;
  std::string Path;       // the file to replace, or the thing to open
  struct stat Status {};  // of what is there
  int Descriptor = -1;    // for Descriptor: one of this process's own

  // For Replace: a file is there now, not a new name (lstat left the status empty).
  bool Exists() const { return Status.st_mode != 0; }
};

// Follows symbolic links one at a time, so that a link into a descriptor folder is seen as the
// descriptor it names rather than as the file it happens to point at now.
std::optional<Target> Resolve(const std::string& path, std::string& failure) {
  std::string Now = path;
  for (int Hops = 0; Hops < 40; ++Hops) {
    Target T;
    T.Path = Now;
    if (lstat(Now.c_str(), &T.Status) != 0) {
      if (errno != ENOENT) {
        failure = Reason(errno);
        return std::nullopt;
      }
      T.Status = {};
      return T;  // a new name
    }
    if (S_ISLNK(T.Status.st_mode)) {
      if (const std::optional<DescriptorName> Named = DescriptorNamed(Now)) {
        if (Named->Process == static_cast<long>(getpid())) {
          T.How = Target::Kind::Descriptor;
          T.Descriptor = Named->Descriptor;
        } else {
          T.How = Target::Kind::InPlace;
        }
        return T;
      }
      std::vector<char> Link(PATH_MAX + 1);
      const ssize_t Length = readlink(Now.c_str(), Link.data(), Link.size());
      if (Length < 0 || static_cast<std::size_t>(Length) >= Link.size()) {
        failure = Length < 0 ? Reason(errno) : Reason(ENAMETOOLONG);
        return std::nullopt;
      }
      std::string Next(Link.data(), static_cast<std::size_t>(Length));
      Now = Next.front() == '/' ? Next : DirectoryOf(Now) + "/" + Next;
      continue;
    }
    if (S_ISDIR(T.Status.st_mode)) {
      failure = "it is a folder";
      return std::nullopt;
    }
    if (!S_ISREG(T.Status.st_mode)) T.How = Target::Kind::InPlace;
    return T;
  }
  failure = Reason(ELOOP);
  return std::nullopt;
}

// While it lives, a reader that has gone away makes this thread's writes fail with EPIPE
// instead of sending the process SIGPIPE, which would end it.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigset_t Pipe;
    sigemptyset(&Pipe);
    sigaddset(&Pipe, SIGPIPE);
    Held = pthread_sigmask(SIG_BLOCK, &Pipe, &Before) == 0 && !sigismember(&Before, SIGPIPE);
  }
  ~PipeSignalHeld() {
    if (!Held) return;
    sigset_t Pipe;
    sigemptyset(&Pipe);
    sigaddset(&Pipe, SIGPIPE);
    // The signals our own writes raised, taken before the mask opens again.
    const timespec None{};
    while (sigtimedwait(&Pipe, nullptr, &None) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &Before, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t Before{};
  bool Held = false;
};

// An open descriptor that the text goes into, through a buffer.
class Output {
 public:
  Output(int descriptor, const std::atomic<bool>* stop) : Descriptor(descriptor), Stop(stop) {}

  bool Take(std::string_view text) {
    if (Stopped()) return false;
    if (Used + text.size() > Buffer.size()) {
      if (!Flush()) return false;
      if (text.size() > Buffer.size()) return WriteAll(text.data(), text.size());
    }
    std::memcpy(Buffer.data() + Used, text.data(), text.size());
    Used += text.size();
    return true;
  }

  bool Flush() {
    const std::size_t n = Used;
    Used = 0;
    return WriteAll(Buffer.data(), n);
  }

  // Why the text did not all go in; empty while it did.
  std::string Failure;

 private:
  bool Stopped() {
    if (!Stop || !Stop->load(std::memory_order_relaxed)) return false;
    if (Failure.empty()) Failure = "the writing was stopped";
    return true;
  }

  bool WriteAll(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = write(Descriptor, data, size);
      if (n > 0) {
        data += n;
        size -= static_cast<std::size_t>(n);
      } else if (n == 0) {
        Failure = "it took only part of it";
        return false;
      } else if (errno == EINTR) {
        continue;
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Only a descriptor opened to be stoppable is non-blocking: wait for room, a while at
        // a time, so that a reader who never reads does not keep it for ever.
        if (Stopped()) return false;
        pollfd Room{Descriptor, POLLOUT, 0};
        poll(&Room, 1, 100);
      } else {
        Failure = Reason(errno);
        return false;
      }
    }
    return true;
  }

  int Descriptor;
  const std::atomic<bool>* Stop;
  std::vector<char> Buffer = std::vector<char>(std::size_t{1} << 16);
  std::size_t Used = 0;
};

// Everything `fill` gives into `descriptor`, flushed; false with `failure` set otherwise.
bool Pour(int descriptor, const std::function<bool(const TextSink&)>& fill, const std::atomic<bool>* stop,
          std::string& failure) {
  Output Out(descriptor, stop);
  const bool Filled = fill([&Out](std::string_view text) { return Out.Take(text); });
  if (!Filled) {
    failure = Out.Failure.empty() ? "the text could not be made" : Out.Failure;
    return false;
  }
  if (!Out.Flush()) {
    failure = Out.Failure;
    return false;
  }
  return true;
}

int ConnectTo(const std::string& path) {
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  if (path.size() >= sizeof Address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(Address.sun_path, path.c_str(), path.size() + 1);
  const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Socket < 0) return -1;
  if (connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0) {
    const int Error = errno;
    close(Socket);
    errno = Error;
    return -1;
  }
  return Socket;
}

std::string WriteInPlace(const Target& target, const std::function<bool(const TextSink&)>& fill,
                         const std::atomic<bool>* stop) {
  int Descriptor = -1;
  if (target.How == Target::Kind::Descriptor) {
    // Shares the descriptor's place and mode: "--output /dev/stdout >> log" appends.
    Descriptor = fcntl(target.Descriptor, F_DUPFD_CLOEXEC, 0);
  } else if (S_ISSOCK(target.Status.st_mode)) {
    Descriptor = ConnectTo(target.Path);
    if (Descriptor >= 0 && stop) fcntl(Descriptor, F_SETFL, fcntl(Descriptor, F_GETFL) | O_NONBLOCK);
  } else {
    int Flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
    if (stop) Flags |= O_NONBLOCK;
    do Descriptor = open(target.Path.c_str(), Flags);
    while (Descriptor < 0 && errno == EINTR);
    if (Descriptor < 0 && errno == ENXIO && S_ISFIFO(target.Status.st_mode)) return "no program is reading from it";
  }
  if (Descriptor < 0) return Reason(errno);
  std::string Failure;
  {
    const PipeSignalHeld Held;
    Pour(Descriptor, fill, stop, Failure);
  }
  if (close(Descriptor) != 0 && Failure.empty() && errno != EINTR) Failure = Reason(errno);
  return Failure;
}

// A name beside `path` that no file has yet, made as an empty file only this call writes. The
// watch hears of each name before the file can exist, so that no moment has a file it does not
// know of.
int MakeBeside(const std::string& path, std::string& made, PartWatch* watch) {
  // Short enough that the name stays within a file system's limit whatever the target's length.
  const std::string Stem = NameOf(path).substr(0, 200);
  // Random, so that two writes at once, on two threads or in two processes, rarely try the same
  // name; O_EXCL settles the rare one that does.
  std::random_device Random;
  for (int Tries = 0; Tries < 100; ++Tries) {
    made = DirectoryOf(path) + "/." + Stem + "." + std::to_string(getpid()) + "-" + std::to_string(Random()) + ".part";
    if (watch) watch->Named(made);
    // 0666 less the user's umask, as any new file; a file replaced keeps its own below.
    const int Descriptor = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (Descriptor >= 0) return Descriptor;
    const int Failed = errno;
    if (watch) watch->Gone();
    if (Failed != EEXIST) {
      errno = Failed;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

std::string Replace(const Target& target, const std::function<bool(const TextSink&)>& fill,
                    const std::atomic<bool>* stop, PartWatch* watch) {
  // A file its user may not write stays as it is, although its folder would let a rename
  // replace it.
  if (target.Exists() && access(target.Path.c_str(), W_OK) != 0) return Reason(errno);
  std::string Beside;
  const int Descriptor = MakeBeside(target.Path, Beside, watch);
  if (Descriptor < 0) return Reason(errno);
  std::string Failure;
  if (target.Exists()) {
    // The file keeps what it was: where allowed its owner and group (root may; others keep
    // their own), then its permissions, which a change of owner would clear in part.
    [[maybe_unused]] const int Owned = fchown(Descriptor, target.Status.st_uid, target.Status.st_gid);
    if (fchmod(Descriptor, target.Status.st_mode & 07777) != 0) Failure = Reason(errno);
  }
  if (Failure.empty() && Pour(Descriptor, fill, stop, Failure)) {
    // On the disk before it takes the name: a crash then leaves the old file or the new one,
    // never an empty one.
    if (fsync(Descriptor) != 0 && errno != EINVAL) Failure = Reason(errno);
  }
  if (close(Descriptor) != 0 && Failure.empty() && errno != EINTR) Failure = Reason(errno);
  if (Failure.empty() && rename(Beside.c_str(), target.Path.c_str()) != 0) Failure = Reason(errno);
  if (!Failure.empty()) unlink(Beside.c_str());
  if (watch) watch->Gone();
  return Failure;
}

}  // namespace

std::string WriteOut(const std::string& path, const std::function<bool(const TextSink&)>& fill,
                     const std::atomic<bool>* stop, PartWatch* watch) {
  if (path.empty()) return "no file was named";
  std::string Failure;
  const std::optional<Target> T = Resolve(path, Failure);
  if (!T) return Failure;
  return T->How == Target::Kind::Replace ? Replace(*T, fill, stop, watch) : WriteInPlace(*T, fill, stop);
}

}  // namespace quenlith
