// A process that opens no window loads no Qt: the libraries the dynamic loader reports
// (LD_DEBUG=libs) for the help, the version, a refusal and a sweep; and, for contrast, Qt's
// libraries as soon as a window is asked for, which shows that the report is read right; and
// a program whose module is missing, which says so in one line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "CommandRun.h"

namespace {

using namespace quenlith::testing;

// Every library the loader reported opening or looking for, by the name it gave.
std::set<std::string> LibrariesNamed(const std::string& report) {
  std::set<std::string> Names;
  std::istringstream Lines(report);
  for (std::string Line; std::getline(Lines, Line);) {
    for (const std::string_view Key : {"file=", "find library="}) {
      const std::size_t At = Line.find(Key);
      if (At == std::string::npos) continue;
      const std::size_t From = At + Key.size();
      Names.insert(Line.substr(From, Line.find_first_of(" ;[", From) - From));
    }
  }
  return Names;
}

bool AnyQt(const std::set<std::string>& names) {
  for (const std::string& Name : names)
    if (Name.find("libQt6") != std::string::npos) return true;
  return false;
}

TEST(QtFreeStart, AProcessThatOpensNoWindowLoadsNoQt) {
  struct Case {
    std::vector<std::string> Arguments;
    int ExitCode;
  };
  const Case Cases[] = {
      {{"--help"}, 0},           {{"--version"}, 0},
      {{"--sweep"}, 0},          {{"--sweep", "--output", "run.csv"}, 0},
      {{"--no-such-option"}, 2}, {{"--sweep", "--width=0"}, 2},
      {{"--width=100"}, 2},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(ShownArguments(c.Arguments));
    const ProgramEnd End = RunProgram({c.Arguments, "C", {"LD_DEBUG=libs"}, false});
    ASSERT_TRUE(End.Ran);
    EXPECT_EQ(End.ExitCode, c.ExitCode);
    const std::set<std::string> Named = LibrariesNamed(End.Errors);
    // The report was there to read: the C library at least.
    EXPECT_TRUE(Named.contains("libc.so.6")) << End.Errors.substr(0, 2000);
    EXPECT_FALSE(AnyQt(Named)) << End.Errors.substr(0, 4000);
  }
}

TEST(QtFreeStart, AWindowLoadsQt) {
  // No display to open: the window's module starts, loads Qt, and says what is missing.
  const ProgramEnd End = RunProgram({{}, "C", {"LD_DEBUG=libs"}, false});
  ASSERT_TRUE(End.Ran);
  EXPECT_EQ(End.ExitCode, 1);
  const std::set<std::string> Named = LibrariesNamed(End.Errors);
  EXPECT_TRUE(Named.contains("libQt6Widgets.so.6")) << End.Errors.substr(0, 4000);
  EXPECT_NE(End.Errors.find("quenlith: no X display to open"), std::string::npos) << End.Errors.substr(0, 4000);
}

// A copy of the program with no module where it looks for one: it says so in one line, with
// the loader's words, and fails; the command line still answers without it.
TEST(QtFreeStart, AMissingWindowModuleIsOneLineAndExitCodeOne) {
  namespace fs = std::filesystem;
  const char* TempRoot = std::getenv("TMPDIR");
  std::string Folder = std::string(TempRoot && *TempRoot ? TempRoot : "/tmp") + "/quenlith-alone-XXXXXX";
  ASSERT_NE(mkdtemp(Folder.data()), nullptr);
  // In bin/ of its own folder, so that the module's place stays inside that folder too.
  const fs::path Copy = fs::path(Folder) / "bin" / "quenlith";
  fs::create_directory(Copy.parent_path());
  fs::copy_file(ProgramPath(), Copy);
  // The copy is the program these two runs start; whatever named the program before, after.
  const char* Named = std::getenv("QUENLITH_PROGRAM");
  const std::string Before = Named ? Named : "";
  setenv("QUENLITH_PROGRAM", Copy.c_str(), 1);
  const ProgramEnd Window = RunProgram({{}, "C", {}, false});
  const ProgramEnd Version = RunProgram({{"--version"}, "C", {}, false});
  if (Named)
    setenv("QUENLITH_PROGRAM", Before.c_str(), 1);
  else
    unsetenv("QUENLITH_PROGRAM");
  fs::remove_all(Folder);
  ASSERT_TRUE(Window.Ran);
  EXPECT_EQ(Window.ExitCode, 1);
  EXPECT_TRUE(Window.Errors.starts_with("quenlith: " + Folder + "/bin/")) << Window.Errors;
  EXPECT_NE(Window.Errors.find("quenlith-window.so: cannot open shared object file"), std::string::npos)
      << Window.Errors;
  EXPECT_EQ(std::count(Window.Errors.begin(), Window.Errors.end(), '\n'), 1) << Window.Errors;
  ASSERT_TRUE(Version.Ran);
  EXPECT_EQ(Version.ExitCode, 0);
}

}  // namespace
