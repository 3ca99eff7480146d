#pragma once
// A tick as the window runs it, and whole sweeps run without a window through the same tick.
#include <array>
#include <functional>
#include <string_view>

#include "Canvas.h"
#include "ControlPanel.h"
#include "SweepRecord.h"

namespace quenlith {

// One tick after any pending sweep reset: the model's step, its row in the record, its drawing.
// A sweep that has just been reset (its tick count 0) begins a new record.
void SweepTick(Canvas& canvas, const ControlPanel& panel, SweepRecord& record);

// A canvas of a given size that draws nothing.
class BlankCanvas final : public Canvas {
 public:
  BlankCanvas(int width, int height) : Width(width), Height(height) {}
  void SetPenColour(Colour) override {}
  void SetPenWidth(int) override {}
  void SetBrushColour(Colour) override {}
  void SetFontColour(Colour) override {}
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}
  void Fill(int, int, int, int) override {}
  void TextAt(int, int, std::string_view) override {}
  int ClientWidth() const override { return Width; }
  int ClientHeight() const override { return Height; }

 private:
  int Width, Height;
};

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

// The widths a chart can have: one column at least, and no wider than the widest picture the
// window keeps.
inline constexpr int NarrowestChart = 1;
inline constexpr int WidestChart = 16384;

// What a run without a window starts from.
struct SweepRunSettings {
  FixedControlPanel Panel;
  int Width = 1280;
  int Sweeps = 1;
};

// From a fresh program state, the first `settings.Sweeps` sweeps the window would run over a
// client `settings.Width` wide, handed to `write` as CSV text (the header first, then each
// sweep's rows as it ends). Stops early, returning false, when `write` does.
bool RunSweeps(const SweepRunSettings& settings, const std::function<bool(std::string_view)>& write);

}  // namespace quenlith
