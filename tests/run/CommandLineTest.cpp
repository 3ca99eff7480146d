// The program's command line as a script meets it: every answer, refusal and exit code held to
// the table taken from the program whose command line Qt's parser read, byte for byte, in the C
// locale and a comma-decimal one; and the reading itself, without a process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "CommandLine.h"
#include "CommandLineTable.h"
#include "CommandRun.h"

namespace {

using namespace quenlith;
using namespace quenlith::testing;

std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t Hash = 0xcbf29ce484222325u;
  for (const char c : text) Hash = (Hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  return Hash;
}

TEST(CommandLine, AnswersEveryLineOfTheTableByteForByte) {
  for (const char* Locale : {"C", "de_DE.UTF-8"}) {
    for (const CommandLineRow& Row : CommandLineRows()) {
      SCOPED_TRACE(std::string(Locale) + ": " + ShownArguments(Row.Arguments));
      const ProgramEnd End = RunProgram({Row.Arguments, Locale, {}, Row.OutClosed});
      ASSERT_TRUE(End.Ran) << End.Errors;
      EXPECT_EQ(End.ExitCode, Row.ExitCode);
      if (Row.OutSize) {
        EXPECT_EQ(End.Out.size(), Row.OutSize);
        EXPECT_EQ(Fnv1a(End.Out), Row.OutHash) << "first line: " << End.Out.substr(0, End.Out.find('\n'));
      } else {
        EXPECT_EQ(End.Out, Row.Out);
      }
      EXPECT_EQ(End.Errors, Row.Errors);
    }
  }
}

// The help is the table's, from the reading alone too: what a test of the parser sees.
TEST(CommandLine, ReadsWhatEachLineAsks) {
  struct Case {
    std::vector<std::string> Arguments;
    CommandLineRequest::Kind What;
    std::string Text;
  };
  using Kind = CommandLineRequest::Kind;
  const Case Cases[] = {
      {{}, Kind::Window, ""},
      {{"--"}, Kind::Window, ""},
      {{"-help"}, Kind::Help, std::string(HelpText)},
      {{"--version", "extra"}, Kind::Version, "quenlith " QUENLITH_VERSION "\n"},
      {{"--sweep"}, Kind::Sweep, ""},
      {{"--width=1"}, Kind::Refusal, "--width is a setting of --sweep"},
      {{"--sweep=1", "--width"}, Kind::Refusal, "Missing value after '--width'."},
      {{"--width", "--sweep=1"}, Kind::Refusal, "--width is a setting of --sweep"},
      {{"--sweep", "--\xff"}, Kind::Refusal, "Unknown option '\xef\xbf\xbd'"},
      // A byte-order mark that starts an argument is dropped; one inside it is kept.
      {{"\xef\xbb\xbf--version"}, Kind::Version, "quenlith " QUENLITH_VERSION "\n"},
      {{"--\xef\xbb\xbfversion"}, Kind::Refusal, "Unknown option '\xef\xbb\xbfversion'"},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(ShownArguments(c.Arguments));
    const CommandLineRequest Request = ReadCommandLine(c.Arguments);
    EXPECT_EQ(Request.What, c.What);
    EXPECT_EQ(Request.Text, c.Text);
  }
  EXPECT_EQ(CommandLineHelp(), HelpText);
}

// The settings arrive as given: the sliders' positions, the counts, and the file's name byte
// for byte, though the refusals show a name that is not UTF-8 as Qt did.
TEST(CommandLine, ReadsTheSweepsSettingsAndTheFileNameAsGiven) {
  const CommandLineRequest Request = ReadCommandLine({"-sweep", "--pos-gain", "0.417", "--accel-limit-ref=-3.7",
                                                      "-width=300", "--sweeps", "3.0", "--output=\xff.csv"});
  ASSERT_EQ(Request.What, CommandLineRequest::Kind::Sweep) << Request.Text;
  ASSERT_TRUE(Request.Run);
  EXPECT_EQ(Request.Run->Panel.Position(Slider::pgain), 417);
  EXPECT_EQ(Request.Run->Panel.Position(Slider::SetAccelRef), 37);
  EXPECT_EQ(Request.Run->Panel.Position(Slider::Cmass), SweepRunSettings{}.Panel.Position(Slider::Cmass));
  EXPECT_EQ(Request.Run->Width, 300);
  EXPECT_EQ(Request.Run->Sweeps, 3);
  EXPECT_EQ(Request.Path, std::optional<std::string>("\xff.csv"));
  EXPECT_FALSE(ReadCommandLine({"--sweep"}).Path);

  // Written under that name, not under the name with U+FFFD in it.
  const ProgramEnd End = RunProgram({{"--sweep", "--width=1", "--output=\xff.csv"}, "C", {}, false});
  ASSERT_TRUE(End.Ran);
  EXPECT_EQ(End.ExitCode, 0) << End.Errors;
  EXPECT_EQ(End.FilesLeft, std::vector<std::string>{"\xff.csv"});
}

// A study's file, made for the test and removed after.
struct StudyFile {
  explicit StudyFile(const std::string& text) {
    const char* TempRoot = std::getenv("TMPDIR");
    Path = std::string(TempRoot && *TempRoot ? TempRoot : "/tmp") + "/quenlith-study-XXXXXX";
    const int Fd = mkstemp(Path.data());
    EXPECT_GE(Fd, 0);
    EXPECT_EQ(write(Fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(Fd);
  }
  ~StudyFile() { unlink(Path.c_str()); }
  std::string Path;
};

// Each line of a study is what --sweep --summary writes for its settings alone, bit for bit,
// at any number of jobs.
TEST(StudyCommand, EachLineIsTheSweepsSummaryAlone) {
  const std::vector<std::vector<std::string>> Settings{
      {},
      {"--pos-gain=0.3"},
      {"--pos-gain=0.125", "--car-mass=5000", "--accel-limit-ref=-10.0"},
      {"--initial-vel=0", "--ref-pos=75"},
      {"--accel-gain=0"},
      {"--vel-gain=2.5", "--accel-limit-gain=0", "--car-mass=500"},
      {"--pos-gain=1", "--initial-vel=150"},
  };
  std::string Study = "pos-gain,vel-gain,accel-gain,car-mass,ref-pos,initial-vel,accel-limit-gain,accel-limit-ref\r\n";
  std::string Expected;
  for (const std::vector<std::string>& s : Settings) {
    std::vector<std::string> Arguments{"--sweep", "--summary", "--width=300", "--sweeps=2"};
    Arguments.insert(Arguments.end(), s.begin(), s.end());
    const ProgramEnd Alone = RunProgram({Arguments, "C", {}, false});
    ASSERT_EQ(Alone.ExitCode, 0) << Alone.Errors;
    if (Expected.empty()) Expected = Alone.Out.substr(0, Alone.Out.find('\n') + 1);
    Expected += Alone.Out.substr(Alone.Out.find('\n') + 1);
    // The line of the study: each setting's value as the summary wrote it.
    const std::string_view Line(Alone.Out);
    const std::size_t From = Line.find('\n') + 1;
    const std::string_view Values = Line.substr(From, Line.find('\n', From) - From);
    std::size_t At = Values.find(',') + 1;
    for (int Field = 0; Field < 8; ++Field) {
      const std::size_t End = Values.find(',', At);
      Study.append(Field ? "," : "").append(Values.substr(At, End - At));
      At = End + 1;
    }
    Study.append("\r\n");
  }
  const StudyFile File(Study);
  for (const char* Jobs : {"--jobs=1", "--jobs=3", "--jobs=16"}) {
    SCOPED_TRACE(Jobs);
    for (const char* Locale : {"C", "de_DE.UTF-8"}) {
      const ProgramEnd End = RunProgram({{"--study", File.Path, "--width=300", "--sweeps=2", Jobs}, Locale, {}, false});
      ASSERT_TRUE(End.Ran);
      EXPECT_EQ(End.ExitCode, 0) << End.Errors;
      EXPECT_EQ(End.Errors, "");
      EXPECT_EQ(End.Out, Expected);
    }
  }
}

// Read whole before any run starts: a malformed line anywhere is refused by its number, and
// nothing is written.
TEST(StudyCommand, RefusesAMalformedLineBeforeAnyRun) {
  std::string Study = "pos-gain\n";
  for (int i = 0; i < 5000; ++i) Study += "0.4\n";
  Study += "0.4175\n";
  const StudyFile File(Study);
  const ProgramEnd End = RunProgram({{"--study", File.Path}, "C", {}, false});
  ASSERT_TRUE(End.Ran);
  EXPECT_EQ(End.ExitCode, 2);
  EXPECT_EQ(End.Out, "");
  EXPECT_EQ(End.Errors, "quenlith: " + ShownText(File.Path) +
                            ":5002: --pos-gain takes 0.125 to 1.000 in steps of 0.001, not '0.4175'\n");
}

// A write that fails ends the study with a message and exit code 1, as it ends a sweep: a
// named pipe, made in the test's own folder, whose reader leaves after the first bytes, and a
// standard output that is closed.
TEST(StudyCommand, AFailedWriteEndsItWithCode1) {
  // Far more than a pipe holds.
  std::string Study = "ref-pos\n";
  for (int i = 0; i < 2000; ++i) Study += std::to_string(75 + i % 100) + "\n";
  const StudyFile File(Study);
  const std::string Fifo = File.Path + ".fifo";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  std::thread Reader([&Fifo] {
    const int In = open(Fifo.c_str(), O_RDONLY | O_CLOEXEC);
    char First[100];
    if (In >= 0) {
      EXPECT_GT(read(In, First, sizeof First), 0);
      close(In);
    }
  });
  const ProgramEnd Left =
      RunProgram({{"--study", File.Path, "--width=50", "--jobs=2", "--output", Fifo}, "C", {}, false});
  Reader.join();
  unlink(Fifo.c_str());
  ASSERT_TRUE(Left.Ran);
  EXPECT_EQ(Left.ExitCode, 1);
  EXPECT_EQ(Left.Errors, "quenlith: cannot write '" + Fifo + "': Broken pipe\n");
  const ProgramEnd Closed = RunProgram({{"--study", File.Path, "--width=50"}, "C", {}, true});
  ASSERT_TRUE(Closed.Ran);
  EXPECT_EQ(Closed.ExitCode, 1);
  EXPECT_EQ(Closed.Errors, "quenlith: cannot write the study to standard output\n");
}

// The window's settings are the sweep's: read into the positions it opens at.
TEST(CommandLine, TheWindowTakesTheSlidersSettings) {
  const CommandLineRequest Request = ReadCommandLine({"--pos-gain", "0.3", "--accel-limit-ref=-3.7"});
  ASSERT_EQ(Request.What, CommandLineRequest::Kind::Window) << Request.Text;
  EXPECT_EQ(Request.Positions[static_cast<std::size_t>(Slider::pgain)], 300);
  EXPECT_EQ(Request.Positions[static_cast<std::size_t>(Slider::SetAccelRef)], 37);
  EXPECT_EQ(Request.Positions[static_cast<std::size_t>(Slider::Cmass)], LayoutOf(Slider::Cmass).Default);
  EXPECT_FALSE(Request.Run);
  const CommandLineRequest Sweep = ReadCommandLine({"--sweep", "--pos-gain", "0.3"});
  ASSERT_TRUE(Sweep.Run);
  EXPECT_EQ(Sweep.Run->Panel.Position(Slider::pgain), 300);
  EXPECT_EQ(Sweep.Positions[static_cast<std::size_t>(Slider::pgain)], 300);
}

TEST(CommandLine, ReadsAPicturesSettings) {
  const CommandLineRequest Request =
      ReadCommandLine({"--sweep", "--sweeps=5000", "--picture=\xff.PNG", "--height=600", "--scale=1.5", "--width=640"});
  ASSERT_EQ(Request.What, CommandLineRequest::Kind::Sweep) << Request.Text;
  ASSERT_TRUE(Request.Picture);
  EXPECT_EQ(Request.Picture->Path, "\xff.PNG");
  EXPECT_EQ(Request.Picture->Height, 600);
  EXPECT_EQ(Request.Picture->Scale, 1.5);
  EXPECT_EQ(Request.Run->Sweeps, 5000);
  const CommandLineRequest Default = ReadCommandLine({"--sweep", "--picture=a.svg"});
  ASSERT_TRUE(Default.Picture);
  EXPECT_EQ(Default.Picture->Height, NormalClientHeight);
  EXPECT_EQ(Default.Picture->Scale, 1);
  // The largest side exactly: 1280 x 12.8 is 16384.
  EXPECT_EQ(ReadCommandLine({"--sweep", "--picture=a.pdf", "--scale=12.8"}).Picture->Scale, 12.8);
  // With --picture the module runs the sweep: HandleCommandLine leaves it.
  CommandLineRequest Left;
  std::vector<std::string> Arguments{"quenlith", "--sweep", "--picture=a.png"};
  std::vector<char*> Argv;
  for (std::string& a : Arguments) Argv.push_back(a.data());
  EXPECT_FALSE(HandleCommandLine(static_cast<int>(Argv.size()), Argv.data(), Left));
  EXPECT_TRUE(Left.Picture);
}

// Every byte that starts no whole character is U+FFFD; a whole one stays, whatever its length.
TEST(CommandLine, ShowsTextThatIsNotUtf8AsQtDid) {
  struct Case {
    std::string_view Given, Shown;
  };
  const Case Cases[] = {
      {"plain", "plain"},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"\xef\xbb\xbf", "\xef\xbb\xbf"},
      {"\xff", "\xef\xbf\xbd"},
      {"\x80", "\xef\xbf\xbd"},
      {"a\xc3", "a\xef\xbf\xbd"},
      {"\xe2\x82x", "\xef\xbf\xbd\xef\xbf\xbdx"},
      {"\xc0\x80", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xe0\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xed\x9f\xbf", "\xed\x9f\xbf"},
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xf0\x9f\x98", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xf8\x88\x80\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(ShownArguments({std::string(c.Given)}));
    EXPECT_EQ(ShownText(c.Given), c.Shown);
  }
}

}  // namespace
