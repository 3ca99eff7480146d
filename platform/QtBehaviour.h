#pragma once
// What the running Qt does where its versions differ, measured once rather than guessed from
// a version number.

namespace quenlith {

// Whether a painter on a device whose pixel ratio is below 1 scales logical coordinates down
// to device pixels. Qt 6.4's painter takes the ratio as at least 1 and maps one logical pixel
// onto one device pixel there, so the window and its controls must shrink their own drawing;
// later Qt scales by the ratio itself, and shrinking again would draw everything at a quarter.
bool PainterScalesBelowRatioOne();

}  // namespace quenlith
