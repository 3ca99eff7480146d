// Numbers on screen under a C library locale that writes a decimal comma, as the program runs
// once QApplication has applied the user's locale: the digits must not change, and the only
// separator is the one the labels are given.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "CLibraryLocale.h"
#include "DisplayTest.h"

namespace quenlith::testing {
namespace {

class CommaLocaleTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    Locale.emplace(LC_ALL, CommaLocale);
    ASSERT_TRUE(Locale->Set) << CLibraryLocale::Missing(CommaLocale);
    // The locale must really make printf write a comma, or these tests prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  }
  void TearDown() override {
    Locale.reset();
    DisplayTest::TearDown();
  }

  std::optional<CLibraryLocale> Locale;
};

// Every text drawn from the first sweep reset to the next one, in order.
std::vector<std::string> SweepTexts() {
  Records Sweep;
  Sweep.DecimalSeparator = ',';
  RecordingCanvas canvas(1280, 900);
  PlainControlPanel panel;
  SweepReset(Sweep.Drawing(), canvas, panel);
  EXPECT_TRUE(RunToSweepEnd(Sweep.Drawing(), canvas, panel));
  std::vector<std::string> texts;
  for (const CanvasOp* op : canvas.Texts()) texts.push_back(op->Text);
  return texts;
}

TEST_F(CommaLocaleTest, FormatFixedWritesTheSameDigitsAsUnderC) {
  struct Case {
    double value;
    int precision, decimals;
    std::string expected;
  };
  constexpr double Max = std::numeric_limits<double>::max();
  constexpr double Tiny = std::numeric_limits<double>::denorm_min();
  const Case cases[] = {
      {0.4, 5, 2, "0,40"},
      {2000.0, 5, 2, "2000,00"},
      {0.125, 5, 2, "0,13"},  // exact tie, away from zero
      {-10.0, 5, 2, "-10,00"},
      {2.675, 5, 2, "2,67"},  // stored below the tie
      {59.755, 8, 2, "59,76"},  // stored above it
      {3333 * 0.003, 5, 1, "10,0"},
      {0.1, 20, 20, "0,10000000000000000555"},  // digits of the stored value past 17
      {1e23, 25, 0, "99999999999999991611392"},
      {1152921504606846976.0, 20, 2, "1152921504606846976,00"},
      {1.5e-5, 5, 8, "0,00001500"},
      {-1e-300, 8, 2, "0,00"},
      // The whole 1074-place expansion of the smallest double, cut at 5 significant digits.
      {Tiny, 5, 1074, "0," + std::string(323, '0') + "49407" + std::string(746, '0')},
      // Scientific: one-, two- and three-digit exponents.
      {99999.5, 5, 2, "1,0000E+05"},
      {123456.0, 5, 2, "1,2346E+05"},
      {12345.0, 1, 2, "1E+04"},
      {-1e22, 5, 2, "-1,0000E+22"},
      {Max, 5, 2, "1,7977E+308"},
  };
  std::vector<std::string> underC;
  {
    CLibraryLocale c(LC_ALL, "C");
    ASSERT_TRUE(c.Set);
    for (const Case& k : cases) underC.push_back(FormatFixed(k.value, k.precision, k.decimals, ','));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    SCOPED_TRACE(k.expected.substr(0, 40));
    const std::string text = FormatFixed(k.value, k.precision, k.decimals, ',');
    EXPECT_EQ(text, k.expected);
    EXPECT_EQ(text, underC[i]);
  }
}

TEST_F(CommaLocaleTest, SweepResetLabels) {
  DecimalSeparator = ',';
  SweepReset(Drawing(), canvas, panel);
  std::vector<std::string> texts;
  for (const CanvasOp* op : canvas.Texts()) texts.push_back(op->Text);
  const std::vector<std::string> expected = {
      "Pos Gain = 0,40",
      "Vel Gain = 10,00",
      "Accel Gain = 10,00",
      "Car Mass = 2000,00 Kg",
      "Ref Pos = 140,00",
      "Initial Vel = 100,00 Km/Hr",
      "Accel Limit Gain = 50,00",
      "Accel Limit Ref = -5,00",
      "VELOCITY",
      "POSITION REF = 140,0 METERS",
      "SECONDS",
      "Idle speed = 10,00 Km/Hr",
  };
  EXPECT_EQ(texts, expected);
}

// The readouts, markers and time labels of a whole sweep, not only the reset's labels.
TEST_F(CommaLocaleTest, WholeSweepDrawsTheTextsItDrawsUnderC) {
  const std::vector<std::string> underComma = SweepTexts();
  std::vector<std::string> underC;
  {
    CLibraryLocale c(LC_ALL, "C");
    ASSERT_TRUE(c.Set);
    underC = SweepTexts();
  }
  EXPECT_EQ(underComma, underC);
  // Spot checks that the sweep drew what it should at all.
  const auto has = [&](const std::string& text) {
    return std::find(underComma.begin(), underComma.end(), text) != underComma.end();
  };
  EXPECT_TRUE(has("BRAKE START at 59,76 Meters"));
  EXPECT_TRUE(has("CREEP START at 7,28 Meters"));
  EXPECT_TRUE(has("    0,08    "));
  EXPECT_TRUE(has("60,0"));
}

}  // namespace
}  // namespace quenlith::testing
