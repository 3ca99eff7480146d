#include "SessionBusProbe.h"

#include <QtGlobal>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#define QUENLITH_BUS_SOCKETS 1
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#endif

namespace quenlith {

namespace {

#ifdef QUENLITH_BUS_SOCKETS

using Clock = std::chrono::steady_clock;

// Long enough for a bus on a loaded machine, short enough that a deaf one costs the start
// little: a live dbus-daemon answers in a few milliseconds.
constexpr std::chrono::milliseconds SessionBusBound{1000};

// Where Qt, and libdbus under it, find nothing at once: a device, not a socket.
constexpr const char* NoBus = "unix:path=/dev/null";

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One alternative of a D-Bus address: "unix:path=/run/user/1000/bus,guid=...".
struct Entry {
  std::string Transport;
  std::vector<std::pair<std::string, std::string>> Keys;

  const std::string* Value(std::string_view key) const {
    for (const auto& [Key, Value] : Keys)
      if (Key == key) return &Value;
    return nullptr;
  }
};

// Values are %-escaped; false for an escape that is not one.
bool Unescape(std::string_view in, std::string* out) {
  const auto Digit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      *out += in[i];
      continue;
    }
    if (i + 2 >= in.size() || !Digit(in[i + 1]) || !Digit(in[i + 2])) return false;
    *out += static_cast<char>(std::stoi(std::string(in.substr(i + 1, 2)), nullptr, 16));
    i += 2;
  }
  return true;
}

bool Parse(std::string_view text, Entry* entry) {
  const std::size_t Colon = text.find(':');
  if (Colon == std::string_view::npos || Colon == 0) return false;
  entry->Transport = std::string(text.substr(0, Colon));
  text.remove_prefix(Colon + 1);
  while (!text.empty()) {
    const std::size_t Comma = text.find(',');
    const std::string_view Pair = text.substr(0, Comma);
    const std::size_t Equals = Pair.find('=');
    if (Equals == std::string_view::npos || Equals == 0) return false;
    std::string Value;
    if (!Unescape(Pair.substr(Equals + 1), &Value)) return false;
    entry->Keys.emplace_back(std::string(Pair.substr(0, Equals)), std::move(Value));
    text.remove_prefix(Comma == std::string_view::npos ? text.size() : Comma + 1);
  }
  return true;
}

class Socket {
 public:
  explicit Socket(int fd) : Fd(fd) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (Fd >= 0) close(Fd);
  }
  int Fd;
};

int MillisecondsLeft(Clock::time_point deadline) {
  const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return Left > 0 ? static_cast<int>(Left) : 0;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd P{fd, events, 0};
    const int Ready = poll(&P, 1, MillisecondsLeft(deadline));
    if (Ready > 0) return true;
    if (Ready == 0 || errno != EINTR) return false;
  }
}

enum class Connected { Yes, Refused, TimedOut };

// A non-blocking connect, waited for up to the deadline.
Connected Connect(const Socket& s, const sockaddr* address, socklen_t length, Clock::time_point deadline) {
  for (;;) {
    if (connect(s.Fd, address, length) == 0) return Connected::Yes;
    if (errno == EINTR) continue;
    // A local socket whose queue is full: nobody is taking connections off it.
    if (errno == EAGAIN) {
      if (MillisecondsLeft(deadline) == 0) return Connected::TimedOut;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (errno != EINPROGRESS) return Connected::Refused;
    if (!WaitFor(s.Fd, POLLOUT, deadline)) return Connected::TimedOut;
    int Error = 0;
    socklen_t Size = sizeof Error;
    getsockopt(s.Fd, SOL_SOCKET, SO_ERROR, &Error, &Size);
    return Error == 0 ? Connected::Yes : Connected::Refused;
  }
}

bool SendAll(const Socket& s, const std::string& bytes, Clock::time_point deadline) {
  std::size_t Sent = 0;
  while (Sent < bytes.size()) {
    if (!WaitFor(s.Fd, POLLOUT, deadline)) return false;
    const ssize_t n = send(s.Fd, bytes.data() + Sent, bytes.size() - Sent, MSG_NOSIGNAL);
    if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (n > 0) Sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until `*received` holds `until`, or (with `until` empty) anything at all.
bool Receive(const Socket& s, std::string* received, std::string_view until, Clock::time_point deadline) {
  char Buffer[512];
  while (until.empty() ? received->empty() : received->find(until) == std::string::npos) {
    if (!WaitFor(s.Fd, POLLIN, deadline)) return false;
    const ssize_t n = recv(s.Fd, Buffer, sizeof Buffer, 0);
    if (n == 0) return false;
    if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (n > 0) received->append(Buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// The bus's Hello call, marshalled little-endian: what a client must send first after
// authenticating, and what the bus answers with the client's unique name.
std::string HelloMessage() {
  std::string m;
  const auto Align = [&](std::size_t to) {
    while (m.size() % to) m += '\0';
  };
  const auto U32 = [&](std::uint32_t v) {
    Align(4);
    for (int i = 0; i < 4; ++i) m += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  const auto Field = [&](char code, char type, std::string_view value) {
    Align(8);
    m += code;
    m += '\1';
    m += type;
    m += '\0';
    U32(static_cast<std::uint32_t>(value.size()));
    m += value;
    m += '\0';
  };
  m = std::string("l\1\0\1", 4);  // little-endian, method call, no flags, protocol 1
  U32(0);                         // body length
  U32(1);                         // serial
  U32(0);                         // header fields' length, filled in below
  const std::size_t FieldsStart = m.size();
  Field(1, 'o', "/org/freedesktop/DBus");
  Field(2, 's', "org.freedesktop.DBus");
  Field(3, 's', "Hello");
  Field(6, 's', "org.freedesktop.DBus");
  const auto FieldsLength = static_cast<std::uint32_t>(m.size() - FieldsStart);
  for (int i = 0; i < 4; ++i) m[12 + i] = static_cast<char>((FieldsLength >> (8 * i)) & 0xff);
  Align(8);
  return m;
}

// EXTERNAL authentication names the user by the hex digits of the decimal uid.
std::string AuthExternal() {
  static const char Digits[] = "0123456789abcdef";
  std::string Hex;
  for (const char c : std::to_string(getuid())) {
    Hex += Digits[(c >> 4) & 0xf];
    Hex += Digits[c & 0xf];
  }
  return std::string(1, '\0') + "AUTH EXTERNAL " + Hex + "\r\n";
}

// The exchange libdbus would wait on: the greeting, and the answer to Hello.
bool Converses(const Socket& s, Clock::time_point deadline) {
  std::string Received;
  if (!SendAll(s, AuthExternal(), deadline) || !Receive(s, &Received, "\r\n", deadline)) return false;
  // Any other answer (REJECTED, ERROR) is the bus talking; libdbus goes on with it without waiting.
  if (Received.rfind("OK ", 0) != 0) return true;
  Received.clear();
  return SendAll(s, "BEGIN\r\n" + HelloMessage(), deadline) && Receive(s, &Received, {}, deadline);
}

// Connects to one alternative; Unknown when it is of a kind this probe cannot follow.
BusAnswer ProbeEntry(const Entry& e, Clock::time_point deadline) {
  std::vector<std::pair<sockaddr_storage, socklen_t>> Addresses;
  if (e.Transport == "unix") {
    const std::string* Path = e.Value("path");
    const std::string* Abstract = e.Value("abstract");
    if (!Path && !Abstract) return BusAnswer::Unknown;
    const std::string& Name = Path ? *Path : *Abstract;
    sockaddr_un Un{};
    Un.sun_family = AF_UNIX;
    if (Name.size() + 1 > sizeof Un.sun_path) return BusAnswer::Unknown;
#ifndef __linux__
    if (!Path) return BusAnswer::Unknown;
#endif
    // A path ends in a zero byte; Linux's abstract names start with one instead.
    std::memcpy(Un.sun_path + (Path ? 0 : 1), Name.data(), Name.size());
    sockaddr_storage Storage{};
    std::memcpy(&Storage, &Un, sizeof Un);
    Addresses.emplace_back(Storage, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + Name.size()));
  } else if (e.Transport == "tcp") {
    const std::string* Host = e.Value("host");
    const std::string* Port = e.Value("port");
    if (!Port) return BusAnswer::Unknown;
    addrinfo Hints{};
    Hints.ai_socktype = SOCK_STREAM;
    const std::string* WantedFamily = e.Value("family");
    Hints.ai_family = !WantedFamily ? AF_UNSPEC : *WantedFamily == "ipv6" ? AF_INET6 : AF_INET;
    addrinfo* Found = nullptr;
    if (getaddrinfo(Host ? Host->c_str() : "localhost", Port->c_str(), &Hints, &Found) != 0) return BusAnswer::Absent;
    for (const addrinfo* a = Found; a; a = a->ai_next) {
      sockaddr_storage Storage{};
      std::memcpy(&Storage, a->ai_addr, a->ai_addrlen);
      Addresses.emplace_back(Storage, a->ai_addrlen);
    }
    freeaddrinfo(Found);
  } else {
    return BusAnswer::Unknown;
  }
  for (const auto& [Storage, Length] : Addresses) {
    const Socket S(socket(Storage.ss_family, SOCK_STREAM, 0));
    if (S.Fd < 0) continue;
    fcntl(S.Fd, F_SETFD, FD_CLOEXEC);
    fcntl(S.Fd, F_SETFL, fcntl(S.Fd, F_GETFL) | O_NONBLOCK);
    switch (Connect(S, reinterpret_cast<const sockaddr*>(&Storage), Length, deadline)) {
      case Connected::Refused:
        continue;
      case Connected::TimedOut:
        return BusAnswer::Deaf;
      case Connected::Yes:
        return Converses(S, deadline) ? BusAnswer::Answers : BusAnswer::Deaf;
    }
  }
  return BusAnswer::Absent;
}

#endif

}  // namespace

BusAnswer ProbeBus(std::string_view address, std::chrono::milliseconds bound) {
#ifdef QUENLITH_BUS_SOCKETS
  const Clock::time_point Deadline = Clock::now() + bound;
  while (!address.empty()) {
    const std::size_t Semicolon = address.find(';');
    const std::string_view Text = Trimmed(address.substr(0, Semicolon));
    address.remove_prefix(Semicolon == std::string_view::npos ? address.size() : Semicolon + 1);
    if (Text.empty()) continue;
    Entry E;
    if (!Parse(Text, &E)) return BusAnswer::Unknown;
    const BusAnswer Answer = ProbeEntry(E, Deadline);
    // Like libdbus, the next alternative only where this one took no connection.
    if (Answer != BusAnswer::Absent) return Answer;
  }
  return BusAnswer::Absent;
#else
  (void)address;
  (void)bound;
  return BusAnswer::Unknown;
#endif
}

void KeepOffADeafSessionBus() {
#ifdef QUENLITH_BUS_SOCKETS
  const char* Set = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string Address = Set ? Set : "";
  if (Address.empty()) {
    // libdbus's own choice when the variable is unset: the user's bus socket, where there is
    // one; otherwise it would start a bus of its own (autolaunch), which is no wait on silence.
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat Info {};
    if (!Runtime || !*Runtime) return;
    const std::string UserBus = std::string(Runtime) + "/bus";
    if (stat(UserBus.c_str(), &Info) != 0 || !S_ISSOCK(Info.st_mode)) return;
    Address = "unix:path=" + UserBus;
  }
  if (ProbeBus(Address, SessionBusBound) != BusAnswer::Deaf) return;
  qWarning("quenlith: the session bus at \"%s\" does not answer within %lld ms; going on without it%s", Address.c_str(),
           static_cast<long long>(SessionBusBound.count()),
           std::getenv("AT_SPI_BUS_ADDRESS") ? "" : ", so without accessibility");
  setenv("DBUS_SESSION_BUS_ADDRESS", NoBus, 1);
#endif
}

}  // namespace quenlith
