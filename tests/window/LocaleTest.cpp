// The window under the run's locale. ctest runs window_test once with LC_ALL=C and once with
// LC_ALL=de_DE.UTF-8 (the ".comma" tests); QApplication applies it to the C library too, so
// in the comma run printf writes a decimal comma. The labels must carry Qt's decimal point
// for the locale and the same digits in both runs.
#include <QLocale>
#include <QSlider>
#include <QString>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CLibraryLocale.h"
#include "Colours.h"
#include "Format.h"
#include "WindowFixture.h"

namespace quenlith::testing {
namespace {

// The comma run must not quietly run in the C locale, nor the C run in a comma one. ctest
// names the locale in LC_ALL for both runs; without it the two could not be told apart, so a
// lost LC_ALL fails here too.
TEST(LocaleRun, TheEnvironmentsLocaleIsInForce) {
  const char* All = std::getenv("LC_ALL");
  const std::string Name = All ? All : "(unset)";
  char Expected = 0;
  if (Name.starts_with("de_DE")) {
    Expected = ',';
  } else if (Name == "C" || Name == "POSIX") {
    Expected = '.';
  } else {
    FAIL() << "LC_ALL is " << Name << "; window_test runs with LC_ALL=C and with LC_ALL=" << CommaLocale
           << ", as tests/window/CMakeLists.txt sets it";
  }
  // The C library's, set by QApplication from the environment.
  EXPECT_EQ(std::string(std::localeconv()->decimal_point), std::string(1, Expected))
      << "LC_ALL=" << Name << " is not in force in the C library; scripts/install-deps.sh generates " << CommaLocale;
  EXPECT_EQ(RunsPoint(), Expected);
}

class LocaleWindowTest : public WindowTest {
 protected:
  // The first sweep reset's labels, then a slider key's, as the picture shows them: in the
  // run's point and with the digits they have in any locale.
  void ExpectLabelsInTheRunsPoint() {
    ShowAndTick();
    EXPECT_EQ(Window->Snapshot().DecimalSeparator, RunsPoint());

    struct Label {
      Slider Control;
      int Drop;  // below the slider's top edge
      std::string_view Text;
    };
    const Label ResetLabels[] = {
        {Slider::pgain, 20, "Pos Gain = 0.40"},
        {Slider::Vgain, 20, "Vel Gain = 10.00"},
        {Slider::AGain, 20, "Accel Gain = 10.00"},
        {Slider::Cmass, 20, "Car Mass = 2000.00 Kg"},
        {Slider::SetPos, 20, "Ref Pos = 140.00"},
        {Slider::InitSpeed, 20, "Initial Vel = 100.00 Km/Hr"},
        {Slider::SetAcLimGain, 20, "Accel Limit Gain = 50.00"},
        {Slider::SetAccelRef, 20, "Accel Limit Ref = -5.00"},
        {Slider::InitSpeed, 40, "Idle speed = 10.00 Km/Hr"},
    };
    for (const Label& l : ResetLabels) {
      SCOPED_TRACE(std::string(l.Text));
      const QSlider* Track = Window->SliderControl(l.Control);
      EXPECT_TRUE(Shows(Rendered(WithRunsPoint(l.Text), Colours::Black, Colours::BackgroundGrey), Track->x(),
                        Track->y() + l.Drop));
    }
    // Over the reference line, 140 rows above the zero line.
    EXPECT_TRUE(Shows(Rendered(WithRunsPoint("POSITION REF = 140.0 METERS"), Colours::Red, Colours::BackgroundGrey),
                      200, ClientH - 140 - 20 - 140));

    QSlider* Pgain = Window->SliderControl(Slider::pgain);
    Pgain->setFocus();
    WithColours(Colours::Black, Colours::White, [&] { QTest::keyClick(Pgain, Qt::Key_Home); });
    EXPECT_TRUE(
        Shows(Rendered(WithRunsPoint("Pos Gain = 0.13"), Colours::Black, Colours::White), Pgain->x(), Pgain->y() + 20));
  }
};

TEST_F(LocaleWindowTest, LabelsUseTheLocalesPoint) { ExpectLabelsInTheRunsPoint(); }

// The C library writing a decimal comma must not change a digit, whatever Qt's locale: in the
// C run this is the one test where the two disagree.
TEST_F(LocaleWindowTest, CommaInTheCLibraryChangesNoDigit) {
  const CLibraryLocale Numeric(LC_NUMERIC, CommaLocale);
  ASSERT_TRUE(Numeric.Set) << CLibraryLocale::Missing(CommaLocale);
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  ExpectLabelsInTheRunsPoint();
}

}  // namespace
}  // namespace quenlith::testing
