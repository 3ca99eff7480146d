#pragma once
// What the display and the handlers read of the controls, and the controls' layout.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quenlith {

enum class Slider { pgain, Vgain, Cmass, SetPos, AGain, SetAcLimGain, SetAccelRef, InitSpeed };
inline constexpr std::size_t SliderCount = static_cast<std::size_t>(Slider::InitSpeed) + 1;

// For each Slider, the index of its one entry in `table`; `sliderOf` names an entry's Slider,
// or none. Run at compile time: a Slider with no entry, or with two, stops the build.
template <class Table, class SliderOf>
consteval std::array<std::size_t, SliderCount> EntryOfEachSlider(const Table& table, SliderOf sliderOf) {
  std::array<std::size_t, SliderCount> At{};
  std::array<int, SliderCount> Entries{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (const std::optional<Slider> Of = sliderOf(table[i])) {
      At[static_cast<std::size_t>(*Of)] = i;
      ++Entries[static_cast<std::size_t>(*Of)];
    }
  }
  for (const int Count : Entries)
    if (Count != 1) throw "every Slider needs exactly one entry";
  return At;
}

class ControlPanel {
 public:
  virtual ~ControlPanel() = default;
  virtual int Position(Slider slider) const = 0;
  virtual int Max(Slider slider) const = 0;
  // The slider's left and top edges in client coordinates; labels are drawn relative to them.
  virtual int Left(Slider slider) const = 0;
  virtual int Top(Slider slider) const = 0;
};

// The window's client area as it opens: the size the controls' layout is made for.
inline constexpr int NormalClientWidth = 588;
inline constexpr int NormalClientHeight = 458;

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

inline constexpr std::array<std::size_t, SliderCount> LayoutEntries = EntryOfEachSlider(
    WindowControls, [](const ControlLayout& c) { return c.IsSlider ? std::optional(c.Id) : std::nullopt; });

// The layout entry of a slider.
constexpr const ControlLayout& LayoutOf(Slider slider) {
  return WindowControls[LayoutEntries[static_cast<std::size_t>(slider)]];
}

// The window's sliders with no window behind them: their layout, and positions that start at
// the window's defaults.
class FixedControlPanel : public ControlPanel {
 public:
  FixedControlPanel();
  void SetPosition(Slider slider, int position) { Positions[static_cast<std::size_t>(slider)] = position; }

  int Position(Slider slider) const override { return Positions[static_cast<std::size_t>(slider)]; }
  int Max(Slider slider) const override { return LayoutOf(slider).Max; }
  int Left(Slider slider) const override { return LayoutOf(slider).Left; }
  int Top(Slider slider) const override { return LayoutOf(slider).Top; }

 private:
  std::array<int, SliderCount> Positions{};
};

}  // namespace quenlith
