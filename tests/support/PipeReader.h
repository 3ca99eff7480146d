#pragma once
// The reading end of a named pipe, on a thread of its own: what a writer sends, until the
// last writer closes it or, with a limit, until that many bytes have come (then it leaves, as
// `head -c` does). It never blocks the test: it opens the pipe without waiting for a writer,
// and Finish ends it whether or not a writer ever came.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <thread>

namespace quenlith::testing {

class PipeReader {
 public:
  explicit PipeReader(const std::string& path, std::size_t most = std::numeric_limits<std::size_t>::max())
      : Most(most) {
    Fifo = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fifo < 0 || pipe2(Quit, O_CLOEXEC) != 0) return;
    Reader = std::thread([this] { Read(); });
  }
  ~PipeReader() { Finish(); }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  bool Opened() const { return Fifo >= 0; }

  // What came, once the writer has closed its end (or the limit was reached); call it after
  // the writer is done. A writer that never came leaves it empty.
  const std::string& Finish() {
    if (Reader.joinable()) {
      const char Byte = 1;
      [[maybe_unused]] const ssize_t Sent = write(Quit[1], &Byte, 1);
      Reader.join();
    }
    for (int* End : {&Fifo, &Quit[0], &Quit[1]})
      if (*End >= 0) close(*End), *End = -1;
    return Got;
  }

 private:
  void Read() {
    char Buffer[65536];
    bool Quitting = false;
    for (;;) {
      pollfd Ends[2] = {{Fifo, POLLIN, 0}, {Quit[0], POLLIN, 0}};
      if (poll(Ends, 2, Quitting ? 0 : -1) < 0) continue;
      if (Ends[1].revents) Quitting = true;
      // Read while there is something; 0 means every writer has closed (HUP comes only after
      // a writer has been there).
      const ssize_t n = read(Fifo, Buffer, std::min(sizeof Buffer, Most - Got.size()));
      if (n > 0) {
        Got.append(Buffer, static_cast<std::size_t>(n));
        if (Got.size() >= Most) {
          // Leaves as a reader that has had enough does: the writer's next write finds no reader.
          close(Fifo);
          Fifo = -1;
          return;
        }
        continue;
      }
      if (n == 0 && (Ends[0].revents & POLLHUP)) return;
      if (Quitting) return;
    }
  }

  std::size_t Most;
  int Fifo = -1;
  int Quit[2] = {-1, -1};
  std::string Got;
  std::thread Reader;
};

}  // namespace quenlith::testing
