#pragma once
// Writing a result to a path the way Unix tools do, for the command line and the window alike.
// A file is replaced only once the new one is whole; anything that is not a file (a device, a
// named pipe, a socket, a descriptor named as /dev/stdout or /dev/fd/N) is written in place,
// never replaced.
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace quenlith {

// Takes the text a piece at a time; false once a piece could not be taken.
using TextSink = std::function<bool(std::string_view)>;

// What `fill` hands its sink, written to `path`; empty when all of it went in, else why not,
// in words. `fill` returning false is a failure too.
//
// A regular file, or a name that is not there yet, is written to a new file beside it that
// takes the name once it is whole and on the disk, with the old file's permissions: a failure
// leaves whatever was there. A symbolic link is followed, so the file it names is replaced and
// the link kept; other hard links to the old file keep the old content.
//
// Anything else that is there is opened and written in place: a device, a named pipe (waiting
// for a reader, as a shell's redirection does), a Unix socket (connected to), and a descriptor
// of this process named through /proc (/dev/stdout, /dev/fd/N), which is written where it
// stands, in append mode if it was opened so. A reader that goes away is a failure ("Broken
// pipe"), not the end of the process.
//
// Told the name of the new file beside a target before it is made and for as long as it is
// there: a process that removes it when a signal ends the process keeps the name where its
// handler can read it.
class PartWatch {
 public:
  virtual ~PartWatch() = default;
  virtual void Named(const std::string& part) = 0;
  virtual void Gone() = 0;
};

// With `stop`, the call never waits for what may not come: a named pipe that nobody reads is a
// failure at once, and a write that a reader holds up gives up soon after `stop` is set. With
// `watch`, it is told of the new file beside a target.
std::string WriteOut(const std::string& path, const std::function<bool(const TextSink&)>& fill,
                     const std::atomic<bool>* stop = nullptr, PartWatch* watch = nullptr);

}  // namespace quenlith
