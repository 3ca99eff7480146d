// Rounding to pixels and formatting numbers for labels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Format.h"

namespace quenlith {
namespace {

TEST(RoundHalfEven, NearestWithTiesToEvenAndSaturation) {
  constexpr auto Max = std::numeric_limits<std::int64_t>::max();
  constexpr auto Min = std::numeric_limits<std::int64_t>::min();
  struct Case {
    long double x;
    std::int64_t expected;
  };
  const Case cases[] = {
      {8.8, 9},
      {15.625, 16},
      {2.5, 2},
      {3.5, 4},
      {0.5, 0},
      {-0.5, 0},
      {-2.5, -2},
      {-3.5, -4},
      {-8.8, -9},
      {-1.25 * 20, -25},
      {12.5, 12},
      {std::nextafter(12.5, 13.0), 13},
      {12.5L + 0x1p-60L, 13},
      {0x1p62, std::int64_t{1} << 62},
      {1e300, Max},
      {-1e300, Min},
      {std::numeric_limits<double>::infinity(), Max},
      {-std::numeric_limits<double>::infinity(), Min},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<double>(c.x)));
    EXPECT_EQ(RoundHalfEven(c.x), c.expected);
  }
}

struct FormatCase {
  double value;
  int precision, decimals;
  char separator;
  const char* expected;
};

TEST(FormatFixed, RoundsTheExactStoredValueHalfAwayFromZero) {
  const FormatCase cases[] = {
      // Exact binary ties go away from zero, where printf would go to even.
      {0.125, 5, 2, '.', "0.13"},
      {-0.125, 5, 2, '.', "-0.13"},
      {0.625, 5, 2, '.', "0.63"},
      {2.5, 5, 0, '.', "3"},
      {-0.5, 5, 0, '.', "-1"},
      // Decimal "ties" that are stored just below: the stored value decides.
      {2.675, 5, 2, '.', "2.67"},
      {1.005, 5, 2, '.', "1.00"},
      {0.995, 5, 2, '.', "0.99"},
      // Stored just above.
      {-0.005, 5, 2, '.', "-0.01"},
      {1.455, 5, 2, '.', "1.46"},
      // Negatives that round to zero have no sign.
      {-0.004, 5, 2, '.', "0.00"},
      {-0.0, 5, 2, '.', "0.00"},
      {-1e-300, 8, 2, '.', "0.00"},
      {std::numeric_limits<double>::denorm_min(), 5, 2, '.', "0.00"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatFixed(c.value, c.precision, c.decimals, c.separator), c.expected);
  }
}

TEST(FormatFixed, ShorterOfPrecisionAndDecimalsThenPadded) {
  const FormatCase cases[] = {
      // The default labels.
      {0.4, 5, 2, '.', "0.40"},
      {10.0, 5, 2, '.', "10.00"},
      {2000.0, 5, 2, '.', "2000.00"},
      {140.0, 5, 2, '.', "140.00"},
      {100.0, 5, 2, '.', "100.00"},
      {50.0, 5, 2, '.', "50.00"},
      {-5.0, 5, 2, '.', "-5.00"},
      {140.0, 5, 1, '.', "140.0"},
      {0.0, 5, 1, '.', "0.0"},
      // Time labels: tick times rounded to one decimal.
      {3333 * 0.003, 5, 1, '.', "10.0"},
      {16665 * 0.003, 5, 1, '.', "50.0"},
      {19998 * 0.003, 5, 1, '.', "60.0"},
      // Significant digits cut before the decimals do.
      {123.456, 5, 2, '.', "123.46"},
      {1234.567, 5, 2, '.', "1234.60"},
      {12345.678, 5, 2, '.', "12346.00"},
      {99999.4, 5, 2, '.', "99999.00"},
      {9.99999, 5, 2, '.', "10.00"},
      {641.8, 8, 2, '.', "641.80"},
      {-14.3249, 8, 2, '.', "-14.32"},
      // Integer part longer than the precision: scientific.
      {99999.5, 5, 2, '.', "1.0000E+05"},
      {123456.0, 5, 2, '.', "1.2346E+05"},
      {-1e22, 5, 2, '.', "-1.0000E+22"},
      {std::numeric_limits<double>::max(), 5, 2, '.', "1.7977E+308"},
      // The separator is the caller's.
      {0.125, 5, 2, ',', "0,13"},
      {-5.0, 5, 2, ',', "-5,00"},
      {99999.5, 5, 2, ',', "1,0000E+05"},
      {std::numeric_limits<double>::infinity(), 5, 2, '.', "INF"},
      {std::numeric_limits<double>::quiet_NaN(), 5, 2, '.', "NAN"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatFixed(c.value, c.precision, c.decimals, c.separator), c.expected);
  }
}


}  // namespace
}  // namespace quenlith
