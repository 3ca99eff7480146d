#pragma once
// A control panel with no window behind it: the layout and defaults of the window's sliders,
// with positions a test can set.
#include <array>
#include <cstddef>

#include "ControlPanel.h"

namespace quenlith::testing {

class PlainControlPanel : public ControlPanel {
 public:
  PlainControlPanel() {
    for (const ControlLayout& c : WindowControls)
      if (c.IsSlider) Positions[Index(c.Id)] = c.Default;
  }

  void SetPosition(Slider slider, int position) { Positions[Index(slider)] = position; }

  int Position(Slider slider) const override { return Positions[Index(slider)]; }
  int Max(Slider slider) const override { return LayoutOf(slider).Max; }
  int Left(Slider slider) const override { return LayoutOf(slider).Left; }
  int Top(Slider slider) const override { return LayoutOf(slider).Top; }

 private:
  static std::size_t Index(Slider slider) { return static_cast<std::size_t>(slider); }
  std::array<int, 8> Positions{};
};

}  // namespace quenlith::testing
