#pragma once
// What the display and the handlers read of the controls, and the controls' layout.

#include <array>
#include <string_view>

namespace quenlith {

enum class Slider { pgain, Vgain, Cmass, SetPos, AGain, SetAcLimGain, SetAccelRef, InitSpeed };

class ControlPanel {
 public:
  virtual ~ControlPanel() = default;
  virtual int Position(Slider slider) const = 0;
  virtual int Max(Slider slider) const = 0;
  // The slider's left and top edges in client coordinates; labels are drawn relative to them.
  virtual int Left(Slider slider) const = 0;
  virtual int Top(Slider slider) const = 0;
};

// The window's controls in creation and tab order. The button has no Slider value.
struct ControlLayout {
  std::string_view Name;
  bool IsSlider;
  Slider Id;  // meaningful only when IsSlider
  int Left, Top, Width, Height;
  int Min, Max, Default;
};

inline constexpr std::array<ControlLayout, 9> WindowControls{{
    {"pgain", true, Slider::pgain, 8, 7, 122, 20, 125, 1000, 400},
    {"Vgain", true, Slider::Vgain, 8, 46, 122, 20, 0, 1000, 1000},
    {"Cmass", true, Slider::Cmass, 6, 85, 126, 20, 500, 5000, 2000},
    {"SetPos", true, Slider::SetPos, 272, 8, 153, 17, 75, 175, 140},
    {"AGain", true, Slider::AGain, 144, 8, 121, 17, 0, 1000, 1000},
    {"SetAcLimGain", true, Slider::SetAcLimGain, 144, 48, 121, 17, 0, 1000, 500},
    {"SetAccelRef", true, Slider::SetAccelRef, 144, 88, 121, 17, 0, 100, 50},
    {"Button1", false, Slider::pgain, 432, 8, 161, 17, 0, 0, 0},
    {"InitSpeed", true, Slider::InitSpeed, 272, 48, 153, 17, 0, 150, 100},
}};

// The layout entry of a slider.
constexpr const ControlLayout& LayoutOf(Slider slider) {
  for (const ControlLayout& c : WindowControls)
    if (c.IsSlider && c.Id == slider) return c;
  return WindowControls[0];  // unreachable: every Slider has an entry
}

}  // namespace quenlith
