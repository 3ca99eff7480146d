#include "Canvas.h"

namespace quenlith {

namespace {
// One axis of a fill: first .. second - 1, or second + 1 .. first when given the wrong way round.
PixelSpan Span(int first, int second) {
  if (second < first) return {second + 1, first};
  return {first, second - 1};
}
}  // namespace

FillPixels FillArea(int left, int top, int right, int bottom) { return {Span(left, right), Span(top, bottom)}; }

}  // namespace quenlith
