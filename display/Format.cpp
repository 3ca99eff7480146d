#include "Format.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace quenlith {

std::int64_t RoundHalfEven(long double x) {
  // Ties to even in the default rounding mode, which nothing here changes. rint rounds exactly
  // as nearbyint does; nearbyint only keeps the inexact flag clear, which nothing reads, and on
  // long double it saves and restores the whole x87 environment on every call to do so, work
  // the display would repeat for a dozen values on each plotted tick.
  const long double r = std::rint(x);
  if (std::isnan(r)) return 0;
  if (r >= 0x1p63L) return std::numeric_limits<std::int64_t>::max();
  if (r < -0x1p63L) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

namespace {

// Longest exact expansion printed below: 309 integer digits, or "0." and 1074 fractional ones.
constexpr int ExpansionSize = 1100;

// The exact decimal expansion of a finite magnitude, without its point: a double's lowest set
// bit is never below 2^(ilogb - 52), so that many fractional digits end the expansion and
// to_chars has nothing left to round. to_chars, unlike printf, always writes '.' whatever the
// C library's LC_NUMERIC, which QApplication sets from the environment.
struct Expansion {
  char Digits[ExpansionSize];
  int Count;          // digits in Digits
  int IntegerDigits;  // of them before the point, at least 1
};

void Expand(double magnitude, Expansion& e) {
  const int fractional = magnitude == 0 ? 0 : std::clamp(52 - std::ilogb(magnitude), 0, 1074);
  char printed[ExpansionSize + 2];
  const std::to_chars_result r =
      std::to_chars(printed, printed + sizeof printed, magnitude, std::chars_format::fixed, fractional);
  // The buffer holds the longest expansion, so to_chars never runs out of room.
  assert(r.ec == std::errc{});
  const int n = static_cast<int>(r.ptr - printed);
  e.Count = 0;
  e.IntegerDigits = n;
  for (int i = 0; i < n; ++i) {
    if (printed[i] == '.') {
      e.IntegerDigits = i;
    } else {
      e.Digits[e.Count++] = printed[i];
    }
  }
}

}  // namespace

std::string FormatFixed(double value, int precision, int decimals, char decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  precision = std::max(precision, 1);
  decimals = std::clamp(decimals, 0, 1074);

  Expansion e;
  Expand(std::fabs(value), e);
  const int leading =
      static_cast<int>(std::find_if(e.Digits, e.Digits + e.Count, [](char c) { return c != '0'; }) - e.Digits);

  // Digit i weighs 10^(IntegerDigits - 1 - i). Keep through the coarser of the two limits:
  // `decimals` places after the point, `precision` significant digits.
  int last = e.IntegerDigits - 1 + decimals;
  if (leading < e.Count) last = std::min(last, leading + precision - 1);

  // The rounded digits, laid out to the full width of the fixed text, then rounded half away
  // from zero on the exact digits.
  int integerDigits = e.IntegerDigits;
  std::string digits(static_cast<std::size_t>(integerDigits + decimals), '0');
  for (int i = 0; i <= last && i < e.Count; ++i) digits[static_cast<std::size_t>(i)] = e.Digits[i];
  if (last + 1 < e.Count && e.Digits[last + 1] >= '5') {
    int i = last;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<std::size_t>(i)];
    } else {
      digits.insert(digits.begin(), '1');
      ++integerDigits;
    }
  }

  const std::size_t first = std::min(digits.find_first_not_of('0'), static_cast<std::size_t>(integerDigits - 1));
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string text = std::signbit(value) && !zero ? "-" : "";

  if (integerDigits - static_cast<int>(first) > precision) {
    // Too many integer digits for the precision: d.ddddE+xx with `precision` digits.
    text += digits[first];
    if (precision > 1) {
      text += decimalSeparator;
      text.append(digits, first + 1, static_cast<std::size_t>(precision - 1));
    }
    // The exponent is at least `precision`, so never negative; two digits at least.
    const int exponent = integerDigits - 1 - static_cast<int>(first);
    char tail[16] = {'E', '+', '0'};
    char* const digitsAt = exponent < 10 ? tail + 3 : tail + 2;
    const std::to_chars_result r = std::to_chars(digitsAt, tail + sizeof tail, exponent);
    return text.append(tail, r.ptr);
  }

  text.append(digits, first, static_cast<std::size_t>(integerDigits) - first);
  if (decimals > 0) {
    text += decimalSeparator;
    text.append(digits, static_cast<std::size_t>(integerDigits), static_cast<std::size_t>(decimals));
  }
  return text;
}

}  // namespace quenlith
