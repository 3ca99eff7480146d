// The sweep's numbers as CSV and the sliders' settings as text: whole sweeps run without a
// window against the model stepped by hand, bit for bit, the columns, the text of every
// setting, and what is refused.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "CLibraryLocale.h"
#include "CsvText.h"
#include "Model.h"
#include "ParameterLabels.h"
#include "SliderSettings.h"
#include "Sweep.h"

namespace quenlith::testing {
namespace {

// The fields the file writes after sweep, tick and time_s, read off the model as it stands.
std::vector<double> ModelFields(const ModelState& m) {
  return {m.CarPos,  m.CarVel,    m.CarAccel, m.VelEst, m.PedalForce,   m.BrakeForce,     m.LimitExcess,  m.PosGain,
          m.VelGain, m.AccelGain, m.CarMass,  m.PosRef, m.InitialSpeed, m.AccelLimitGain, m.AccelLimitRef};
}

const char* const Header =
    "sweep,tick,time_s,CarPos,CarVel,CarAccel,VelEst,PedalForce,BrakeForce,LimitExcess,PosGain,VelGain,"
    "AccelGain,CarMass,PosRef,InitialSpeed,AccelLimitGain,AccelLimitRef";

struct RunCase {
  const char* Name;
  std::vector<std::pair<Slider, int>> Positions;
  int Width;
  int Sweeps;
  int TicksPerSweep;  // the chart's width times its ticks per column, worked out by hand
};

class SweepCsv : public ::testing::TestWithParam<RunCase> {};

// The model stepped by hand, from the positions, as a run starts and as it carries into the
// next: every line of the file holds what it holds after that step, to the last bit.
TEST_P(SweepCsv, HoldsTheModelStepByStepToTheLastBit) {
  const RunCase& c = GetParam();
  SweepRunSettings Settings;
  Settings.Width = c.Width;
  Settings.Sweeps = c.Sweeps;
  for (const auto& [s, p] : c.Positions) Settings.Panel.SetPosition(s, p);
  const std::string Text = SweepText(Settings);
  ASSERT_FALSE(Text.empty());
  ASSERT_EQ(Text.back(), '\n');
  std::vector<std::string_view> Lines = Split(std::string_view(Text).substr(0, Text.size() - 1), '\n');
  ASSERT_EQ(Lines.size(), 1u + static_cast<std::size_t>(c.Sweeps) * static_cast<std::size_t>(c.TicksPerSweep));
  EXPECT_EQ(Lines[0], Header);

  // The model the test steps, fresh as the run's own.
  ModelState Model{};
  const FixedControlPanel& p = Settings.Panel;
  std::size_t Line = 1;
  for (int Sweep = 1; Sweep <= c.Sweeps; ++Sweep) {
    StartRun(Model, p.Position(Slider::InitSpeed), p.Position(Slider::SetPos));
    Model.PosGain = PosGainFromSlider(p.Position(Slider::pgain), 1000);
    Model.VelGain = VelGainFromSlider(p.Position(Slider::Vgain), 1000);
    Model.AccelGain = AccelGainFromSlider(p.Position(Slider::AGain), 1000);
    Model.CarMass = CarMassFromSlider(p.Position(Slider::Cmass), 5000);
    Model.AccelLimitGain = AccelLimitGainFromSlider(p.Position(Slider::SetAcLimGain), 1000);
    Model.AccelLimitRef = AccelLimitRefFromSlider(p.Position(Slider::SetAccelRef), 100);
    for (int Tick = 1; Tick <= c.TicksPerSweep; ++Tick, ++Line) {
      SimulationStep(Model);
      const std::vector<std::string_view> Fields = Split(Lines[Line], ',');
      ASSERT_EQ(Fields.size(), 18u) << Lines[Line];
      ASSERT_EQ(Fields[0], std::to_string(Sweep));
      ASSERT_EQ(Fields[1], std::to_string(Tick));
      ASSERT_EQ(Read(Fields[2]), Tick * 3 / 1000.0) << "tick " << Tick;
      const std::vector<double> Expected = ModelFields(Model);
      for (std::size_t f = 0; f < Expected.size(); ++f)
        // Compared as doubles, so -0 and 0 would pass; the model writes no -0 in these runs.
        ASSERT_EQ(Read(Fields[3 + f]), Expected[f]) << "sweep " << Sweep << " tick " << Tick << " column " << f;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SweepCsv,
    ::testing::Values(
        RunCase{"Defaults", {}, 1280, 1, 20480},
        RunCase{"OddGainsAndLimit", {{Slider::pgain, 417}, {Slider::SetAccelRef, 37}}, 1280, 1, 20480},
        // CarAccel and LimitExcess carry from the end of one run into the next.
        RunCase{"TwoSweepsHardLimit", {{Slider::SetAccelRef, 20}, {Slider::SetAcLimGain, 1000}}, 640, 2, 19840},
        RunCase{"HeavyCarStandingStart", {{Slider::Cmass, 5000}, {Slider::InitSpeed, 0}}, 1280, 1, 20480},
        // One column: 20000 ticks in it. The widest chart: one tick a column.
        RunCase{"NarrowestChart", {}, 1, 1, 20000}, RunCase{"WidestChart", {}, 16384, 1, 16384}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.Name); });

TEST(SweepCsvText, IsTheSameInACommaLocale) {
  SweepRunSettings Settings;
  Settings.Panel.SetPosition(Slider::pgain, 417);
  const std::string InC = SweepText(Settings);
  const CLibraryLocale Comma(LC_ALL, CommaLocale);
  ASSERT_TRUE(Comma.Set) << CLibraryLocale::Missing(CommaLocale);
  EXPECT_EQ(SweepText(Settings), InC);
}

TEST(SweepCsvText, StopsWhenTheWriterFails) {
  SweepRunSettings Settings;
  Settings.Sweeps = 3;
  int Calls = 0;
  EXPECT_FALSE(RunSweeps(Settings, [&Calls](std::string_view) { return ++Calls < 2; }));
  EXPECT_EQ(Calls, 2) << "the header, then the first sweep, which fails: nothing after it";
}

// Every position of every slider written as its setting reads back as that position, and the
// text is the value the slider gives its parameter.
TEST(SliderSettingText, EveryPositionReadsBackAndIsTheParametersValue) {
  for (const SliderSetting& s : SliderSettings) {
    SCOPED_TRACE(std::string(s.Option));
    const ControlLayout& Layout = LayoutOf(s.Control);
    const detail::ParameterLabel& Label = detail::LabelOf(s.Control);
    for (int Position = Layout.Min; Position <= Layout.Max; ++Position) {
      const std::string Text = SettingText(s, Position);
      ASSERT_EQ(PositionOf(s, Text), Position) << Text;
      ASSERT_EQ(std::strtod(Text.c_str(), nullptr), Label.Derive(Position, Layout.Max)) << Text;
    }
  }
}

TEST(SliderSettingText, TakesAnyWritingOfAStepAndRefusesTheRest) {
  struct Case {
    Slider Control;
    const char* Text;
    std::optional<int> Position;
  };
  const Case Cases[] = {
      {Slider::pgain, "0.417", 417},
      {Slider::pgain, "0.4170", 417},
      {Slider::pgain, "+.5", 500},
      {Slider::pgain, "1", 1000},
      {Slider::pgain, "001.000", 1000},
      {Slider::SetPos, "75", 75},
      {Slider::SetAccelRef, "-3.7", 37},
      {Slider::SetAccelRef, "-0", 0},
      {Slider::SetAccelRef, "0.0", 0},
      {Slider::SetAccelRef, "-10", 100},
      {Slider::Cmass, "2000.", 2000},
      {Slider::SetAcLimGain, "12.5", 125},
      // Between two steps.
      {Slider::pgain, "0.4175", {}},
      {Slider::SetAccelRef, "-3.75", {}},
      {Slider::Cmass, "2000.5", {}},
      // Beyond the range, either end, and far beyond.
      {Slider::pgain, "0.124", {}},
      {Slider::pgain, "1.001", {}},
      {Slider::SetAccelRef, "3.7", {}},
      {Slider::SetAccelRef, "-10.1", {}},
      {Slider::InitSpeed, "-1", {}},
      {Slider::Cmass, "99999999999999999999", {}},
      // Not a number as a person writes one here.
      {Slider::pgain, "", {}},
      {Slider::pgain, "-", {}},
      {Slider::pgain, ".", {}},
      {Slider::Cmass, "1e3", {}},
      {Slider::pgain, "0,5", {}},
      {Slider::pgain, " 0.5", {}},
      {Slider::pgain, "0.5 ", {}},
      {Slider::Cmass, "0x7d0", {}},
      {Slider::pgain, "--0.5", {}},
      {Slider::pgain, "nan", {}},
      {Slider::pgain, "0.5.1", {}},
  };
  for (const Case& c : Cases) EXPECT_EQ(PositionOf(SettingOf(c.Control), c.Text), c.Position) << c.Text;
}

TEST(SliderSettingText, ARefusalNamesTheOptionItsRangeAndItsStep) {
  EXPECT_EQ(SettingRefusal(SettingOf(Slider::pgain), "0.4175"),
            "--pos-gain takes 0.125 to 1.000 in steps of 0.001, not '0.4175'");
  EXPECT_EQ(SettingRefusal(SettingOf(Slider::SetAccelRef), "3.7"),
            "--accel-limit-ref takes -10.0 to 0.0 in steps of 0.1, not '3.7'");
  EXPECT_EQ(SettingRefusal(SettingOf(Slider::Cmass), "x"), "--car-mass takes 500 to 5000 in steps of 1, not 'x'");
  // A value pasted by mistake is quoted only in part.
  const std::string Refusal = SettingRefusal(SettingOf(Slider::Cmass), std::string(100000, '7'));
  EXPECT_EQ(Refusal, "--car-mass takes 500 to 5000 in steps of 1, not '" + std::string(40, '7') + "...'");
}

// The README and the man page give each option's range and step as the option takes them, so
// that what a user reads is what the command line accepts.
TEST(SliderSettingText, TheDocumentsGiveEachRangeAsTheOptionTakesIt) {
  const auto Read = [](const char* name) {
    std::ifstream In(std::string(QUENLITH_SOURCE_DIR) + "/" + name);
    EXPECT_TRUE(In) << name;
    return std::string(std::istreambuf_iterator<char>(In), {});
  };
  // roff writes a minus as "\-".
  const auto Roff = [](std::string text) {
    for (std::size_t i = 0; (i = text.find('-', i)) != std::string::npos; i += 2) text.insert(i, 1, '\\');
    return text;
  };
  const std::string Readme = Read("README.md"), Manual = Read("data/quenlith.1.in");
  for (const SliderSetting& s : SliderSettings) {
    const std::string Option = "--" + std::string(s.Option);
    const std::string Range = SettingRange(s);
    EXPECT_NE(Readme.find("`" + Option + "` " + Range + " in steps of " + SettingStep(s) + " |"), std::string::npos)
        << "README.md does not give " << Option << " " << Range << " in steps of " << SettingStep(s);
    EXPECT_NE(Manual.find(".BR " + Roff(Option) + " \" " + Roff(Range) + " ("), std::string::npos)
        << "the man page does not give " << Option << " " << Range;
  }
}

// The README's table of the CSV's columns is the one the file is written from: each column's
// name, what it holds and its unit, in the file's order, and nothing else.
TEST(SweepCsvText, TheReadmeTableIsTheColumnsTheFileIsWrittenFrom) {
  std::ifstream In(std::string(QUENLITH_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(In);
  const std::string Readme(std::istreambuf_iterator<char>(In), {});
  const std::string Head = "| column | what | unit |\n| --- | --- | --- |\n";
  const std::size_t Start = Readme.find(Head);
  ASSERT_NE(Start, std::string::npos) << "README.md has no table of the CSV's columns";
  const std::size_t End = Readme.find("\n\n", Start);
  const std::string Table = Readme.substr(Start + Head.size(), End - Start - Head.size() + 1);

  std::string Expected;
  std::string Names;
  // Appended piece by piece: a temporary "," + text trips a false -Wrestrict in g++ 12 at -O3.
  const auto Row = [&](const CsvColumn& c) {
    Expected.append("| `").append(c.Name).append("` | ").append(c.Meaning).append(" | ");
    Expected.append(c.Of.Symbol.empty() ? std::string_view("-") : c.Of.Symbol).append(" |\n");
    if (!Names.empty()) Names.append(",");
    Names.append(c.Name);
  };
  for (const CsvColumn& c : CountColumns) Row(c);
  for (const CsvColumn& c : ModelColumns) Row(c);
  EXPECT_EQ(Table, Expected);
  // And the header names them in the same order.
  EXPECT_EQ(CsvHeader(), Names + "\n");
}

// Counts follow the same rule as the settings: what one refuses, so does the other.
TEST(SliderSettingText, AWholeNumberIsReadByTheSameRule) {
  struct Case {
    const char* Text;
    std::optional<int> Value;
  };
  const Case Cases[] = {
      {"1280", 1280},   {"+1280", 1280}, {"01280", 1280}, {"1280.", 1280}, {"1280.000", 1280}, {"1", 1},
      {"16384", 16384}, {"0", {}},       {"16385", {}},   {"-5", {}},      {" 100", {}},       {"100 ", {}},
      {"1280.5", {}},   {"1e3", {}},     {"0x10", {}},    {"", {}},        {"+", {}},          {"99999999999", {}},
  };
  for (const Case& c : Cases) {
    EXPECT_EQ(WholeNumberOf(c.Text, 1, 16384), c.Value) << "'" << c.Text << "'";
    // The settings' reader agrees, character for character.
    EXPECT_EQ(PositionOf(SettingOf(Slider::Cmass), c.Text).has_value(),
              ReadDecimal(c.Text, 0).has_value() && *ReadDecimal(c.Text, 0) >= 500 && *ReadDecimal(c.Text, 0) <= 5000)
        << "'" << c.Text << "'";
  }
}

TEST(SliderSettingText, AQuotedValueIsShortAndPrintable) {
  struct Case {
    std::string Text;
    std::string Quoted;
  };
  const Case Cases[] = {
      {"0.4175", "'0.4175'"},
      {"", "''"},
      {std::string(40, 'x'), "'" + std::string(40, 'x') + "'"},
      {std::string(41, 'x'), "'" + std::string(40, 'x') + "...'"},
      // A terminal's escape sequence is shown, not obeyed.
      {"\x1b[2J\n", "'\\x1b[2J\\x0a'"},
      // A character of several bytes is kept whole at the cut.
      {std::string(39, 'x') + "\u00e9\u00e9", "'" + std::string(39, 'x') + "\u00e9...'"},
  };
  for (const Case& c : Cases) EXPECT_EQ(Quoted(c.Text), c.Quoted);
}

}  // namespace
}  // namespace quenlith::testing
