#pragma once
// Internal to display/: the geometry helpers the sweep reset, the ticks and the slider
// handlers share.
#include <algorithm>
#include <cstdint>

#include "Canvas.h"
#include "Display.h"
#include "Format.h"

namespace quenlith::detail {

// Products and quotients that are rounded to pixels are taken in extended precision, as the
// model's assignments are: a tie such as 3 * VelEst = 12.5 must not appear by rounding to
// double first.
using X = long double;

inline int MidY(const Canvas& canvas) { return canvas.ClientHeight() / 2; }

// The chart's width never goes below one column, so the tick scale and the sweep length are
// always defined.
inline int ChartWidth(const Canvas& canvas) { return std::max(canvas.ClientWidth(), 1); }

// The largest count the 16-bit TickCount reaches; a sweep never runs past it.
inline constexpr std::int64_t LongestSweep = INT16_MAX;

// A rounded position handed to the canvas, which takes plain ints.
inline int Coordinate(std::int64_t value) { return static_cast<int>(value); }

// `base` - `offset` as a canvas coordinate. Taken in unsigned 64-bit arithmetic so a saturated
// offset wraps instead of overflowing.
inline int CoordinateAbove(std::int64_t base, std::int64_t offset) {
  return static_cast<int>(static_cast<std::uint64_t>(base) - static_cast<std::uint64_t>(offset));
}

// The same row kept in 16 bits, as every display integer is.
inline std::int16_t RowAbove(std::int64_t base, std::int64_t offset) {
  return static_cast<std::int16_t>(CoordinateAbove(base, offset));
}

// The road view's column `metres` along the road, shifted by `offset` pixels.
inline std::int64_t RoadColumn(const DisplayState& display, double metres, int offset = 0) {
  return RoundHalfEven(X{display.PixelsPerMeter} * metres + offset);
}

}  // namespace quenlith::detail
