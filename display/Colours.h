/*
 * Named red, green, blue byte triples to hand to a Canvas's colour setters.
 */
#pragma once
#include "Canvas.h"

namespace quenlith::Colours {

inline constexpr Colour BackgroundGrey{220, 220, 220};
inline constexpr Colour Black{0, 0, 0};
inline constexpr Colour White{255, 255, 255};
inline constexpr Colour Red{255, 0, 0};
// Half intensity, unlike Red's full 255.
inline constexpr Colour Green{0, 128, 0};
inline constexpr Colour PedalBlue{0, 200, 255};
inline constexpr Colour DecelerationPurple{180, 100, 150};

}  // namespace quenlith::Colours
