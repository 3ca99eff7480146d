#pragma once
// A canvas of a given size that draws nothing: what a sweep costs, or whether it traps, in the
// model and the display's own arithmetic alone.
#include <string_view>

#include "Canvas.h"

namespace quenlith::testing {

class NullCanvas final : public Canvas {
 public:
  NullCanvas(int width, int height) : Width(width), Height(height) {}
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

}  // namespace quenlith::testing
