#pragma once
// The built program run to its end without Qt in the test: given arguments byte for byte, in a
// folder the run makes for itself and removes after, with nothing of a window system in its
// environment, and its standard output and standard error read whole.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace quenlith::testing {

// The program under test: QUENLITH_PROGRAM when set (an installed one), else the build's.
inline std::string ProgramPath() {
  const char* Chosen = std::getenv("QUENLITH_PROGRAM");
  return Chosen && *Chosen ? Chosen : QUENLITH_PROGRAM;
}

struct ProgramEnd {
  bool Ran = false;  // started, and ended by exit rather than by a signal
  int ExitCode = -1;
  std::string Out, Errors;
  std::vector<std::string> FilesLeft;  // what it left in its folder, by name
};

struct ProgramStart {
  std::vector<std::string> Arguments;
  const char* Locale = "C";
  // More of the environment, "NAME=value".
  std::vector<std::string> Environment;
  // Its standard output closed before it starts.
  bool OutClosed = false;
};

inline ProgramEnd RunProgram(const ProgramStart& start) {
  ProgramEnd End;
  const char* TempRoot = std::getenv("TMPDIR");
  std::string FolderTemplate = std::string(TempRoot && *TempRoot ? TempRoot : "/tmp") + "/quenlith-run-XXXXXX";
  if (!mkdtemp(FolderTemplate.data())) return End;
  const std::string Folder = FolderTemplate;

  std::vector<std::string> Environment;
  for (char** e = environ; *e; ++e) {
    const std::string_view Entry(*e);
    bool Dropped = false;
    for (std::string_view Name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_SESSION_TYPE=", "LC_ALL="})
      Dropped = Dropped || Entry.starts_with(Name);
    if (!Dropped) Environment.emplace_back(Entry);
  }
  Environment.push_back(std::string("LC_ALL=") + start.Locale);
  for (const std::string& e : start.Environment) Environment.push_back(e);

  const std::string Program = ProgramPath();
  std::vector<char*> Argv{const_cast<char*>(Program.c_str())};
  for (const std::string& a : start.Arguments) Argv.push_back(const_cast<char*>(a.c_str()));
  Argv.push_back(nullptr);
  std::vector<char*> Envp;
  for (std::string& e : Environment) Envp.push_back(e.data());
  Envp.push_back(nullptr);

  // Standard input: a pipe with nothing in it and no writer. Output and errors: pipes read here.
  int In[2], Out[2], Err[2];
  if (pipe2(In, O_CLOEXEC) != 0 || pipe2(Out, O_CLOEXEC) != 0 || pipe2(Err, O_CLOEXEC) != 0) return End;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, In[0], 0);
  if (start.OutClosed)
    posix_spawn_file_actions_addclose(&Actions, 1);
  else
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
  posix_spawn_file_actions_adddup2(&Actions, Err[1], 2);
  posix_spawn_file_actions_addchdir_np(&Actions, Folder.c_str());
  pid_t Child = -1;
  const int Spawned = posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Argv.data(), Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  for (int Fd : {In[0], In[1], Out[1], Err[1]}) close(Fd);
  if (Spawned == 0) {
    std::array<pollfd, 2> Ends{pollfd{Out[0], POLLIN, 0}, pollfd{Err[0], POLLIN, 0}};
    std::array<std::string*, 2> Into{&End.Out, &End.Errors};
    int Open = 2;
    while (Open > 0 && poll(Ends.data(), Ends.size(), -1) >= 0) {
      for (std::size_t i = 0; i < Ends.size(); ++i) {
        if (Ends[i].fd < 0 || !(Ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char Buffer[65536];
        const ssize_t Got = read(Ends[i].fd, Buffer, sizeof Buffer);
        if (Got > 0) {
          Into[i]->append(Buffer, static_cast<std::size_t>(Got));
        } else {
          Ends[i].fd = -1;
          --Open;
        }
      }
    }
    int Status = 0;
    if (waitpid(Child, &Status, 0) == Child && WIFEXITED(Status)) {
      End.Ran = true;
      End.ExitCode = WEXITSTATUS(Status);
    }
  }
  close(Out[0]);
  close(Err[0]);
  std::error_code Ignored;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder, Ignored))
    End.FilesLeft.push_back(Entry.path().filename().string());
  std::filesystem::remove_all(Folder, Ignored);
  return End;
}

// Arguments as a trace shows them: each in quotes, bytes outside printable ASCII escaped, a
// long one cut.
inline std::string ShownArguments(const std::vector<std::string>& arguments) {
  std::string Text;
  for (const std::string& a : arguments) {
    if (!Text.empty()) Text.push_back(' ');
    Text.push_back('"');
    for (std::size_t i = 0; i < a.size() && i < 60; ++i) {
      const auto c = static_cast<unsigned char>(a[i]);
      if (c >= 0x20 && c < 0x7f) {
        Text.push_back(static_cast<char>(c));
      } else {
        constexpr char Hex[] = "0123456789abcdef";
        Text.append("\\x").push_back(Hex[c >> 4]);
        Text.push_back(Hex[c & 15]);
      }
    }
    if (a.size() > 60) Text.append("...(" + std::to_string(a.size()) + " bytes)");
    Text.push_back('"');
  }
  return Text;
}

}  // namespace quenlith::testing
