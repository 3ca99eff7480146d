/*
 * Seeds slider positions from the layout table.
 */
#include "ControlPanel.h"

namespace quenlith {

FixedControlPanel::FixedControlPanel() {
  // Button1's Id is pgain too; unskipped, it would overwrite 400 with 0.
  for (const ControlLayout& c : WindowControls)
    if (c.IsSlider) SetPosition(c.Id, c.Default);
}

}  // namespace quenlith
