#pragma once
// A control panel with no window behind it: the layout and defaults of the window's sliders,
// with positions a test can set.
#include "ControlPanel.h"

namespace quenlith::testing {

using PlainControlPanel = FixedControlPanel;

}  // namespace quenlith::testing
