// The program's command line as a script meets it: every answer, refusal and exit code held to
// the table taken from the program whose command line Qt's parser read, byte for byte, in the C
// locale and a comma-decimal one; and the reading itself, without a process.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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
