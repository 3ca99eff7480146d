#pragma once
// Session buses that go wrong, for the start-up probe's tests: a socket that takes connections
// and never answers, or answers the greeting and never the Hello after it. Served from a
// thread of the test's own; POSIX only.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace quenlith::testing {

class FakeBus {
 public:
  enum class Manner {
    Silent,     // takes each connection and never says a word
    GreetOnly,  // answers the authentication with OK, then nothing
  };

  // Listens at `path` (a socket file), or at the abstract name `path` where `abstract`.
  FakeBus(const std::string& path, Manner manner, bool abstract = false) : Way(manner) {
    // Close-on-exec, so that the programs a test starts hold none of it.
    Listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::memcpy(Address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
    const auto Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    Listening = Listener >= 0 && bind(Listener, reinterpret_cast<sockaddr*>(&Address), Length) == 0 &&
                listen(Listener, 16) == 0 && pipe2(Stop, O_CLOEXEC) == 0;
    if (Listening) Server = std::thread([this] { Serve(); });
  }
  FakeBus(const FakeBus&) = delete;
  FakeBus& operator=(const FakeBus&) = delete;
  ~FakeBus() {
    if (Server.joinable()) {
      [[maybe_unused]] const auto Written = write(Stop[1], "x", 1);
      Server.join();
    }
    for (const int Fd : {Listener, Stop[0], Stop[1]})
      if (Fd >= 0) close(Fd);
  }

  bool Listening = false;
  // Connections taken so far.
  std::atomic<int> Taken{0};

 private:
  void Serve() {
    std::map<int, std::string> Clients;  // and what each has sent
    for (;;) {
      std::vector<pollfd> Watched = {{Stop[0], POLLIN, 0}, {Listener, POLLIN, 0}};
      for (const auto& [Fd, Sent] : Clients) Watched.push_back({Fd, POLLIN, 0});
      if (poll(Watched.data(), Watched.size(), -1) < 0) continue;
      if (Watched[0].revents) break;
      if (Watched[1].revents & POLLIN) {
        const int Client = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (Client >= 0) {
          Clients[Client];
          ++Taken;
        }
      }
      for (std::size_t i = 2; i < Watched.size(); ++i) {
        if (!Watched[i].revents) continue;
        char Buffer[256];
        const ssize_t n = read(Watched[i].fd, Buffer, sizeof Buffer);
        if (n <= 0) {
          close(Watched[i].fd);
          Clients.erase(Watched[i].fd);
          continue;
        }
        std::string& Sent = Clients[Watched[i].fd];
        const bool Greeted = Sent.find("\r\n") != std::string::npos;
        Sent.append(Buffer, static_cast<std::size_t>(n));
        if (Way == Manner::GreetOnly && !Greeted && Sent.find("\r\n") != std::string::npos) {
          const char Ok[] = "OK 0123456789abcdef0123456789abcdef\r\n";
          [[maybe_unused]] const auto Written = write(Watched[i].fd, Ok, sizeof Ok - 1);
        }
      }
    }
    for (const auto& [Fd, Sent] : Clients) close(Fd);
  }

  Manner Way;
  int Listener = -1;
  int Stop[2] = {-1, -1};
  std::thread Server;
};

}  // namespace quenlith::testing
