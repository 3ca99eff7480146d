#pragma once
#include <cstdint>
#include <string>

namespace quenlith {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 15.625 -> 16). Saturates at the
// 64-bit range; NaN gives 0. Takes long double so that a product such as 3 * VelEst is rounded
// from its extended-precision value, as the model's assignments are, not first to double.
std::int64_t RoundHalfEven(long double x);

// Fixed-point text of the exact stored value rounded to the shorter of `precision`
// significant digits and `decimals` decimals, halves away from zero.
std::string FormatFixed(double value, int precision, int decimals, char decimalSeparator);

}  // namespace quenlith
