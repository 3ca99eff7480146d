#pragma once
// A canvas of a given size that draws nothing: what a sweep costs, or whether it traps, in the
// model and the display's own arithmetic alone.
#include "Canvas.h"

namespace quenlith::testing {

using NullCanvas = BlankCanvas;

}  // namespace quenlith::testing
