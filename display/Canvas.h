#pragma once
// The drawing surface the display draws through: exactly the operations it relies on.
// The program fills it in with a raster image of the window's client area; tests fill it
// in with a recorder.
#include <cstdint>
#include <string_view>

namespace quenlith {

struct Colour {
  std::uint8_t Red, Green, Blue;
  friend constexpr bool operator==(Colour, Colour) = default;
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Colours and width stay in force until changed; every operation uses those then current.
  virtual void SetPenColour(Colour colour) = 0;
  virtual void SetPenWidth(int width) = 0;
  virtual void SetBrushColour(Colour colour) = 0;
  virtual void SetFontColour(Colour colour) = 0;

  virtual void MoveTo(int x, int y) = 0;
  // Draws from the current position to (x, y) in the pen colour and width, then moves there.
  virtual void LineTo(int x, int y) = 0;
  // Fills with the brush colour the pixels that FillArea gives for these edges.
  virtual void Fill(int left, int top, int right, int bottom) = 0;
  // Text with its top-left corner at (x, y), in the font colour on an opaque background of
  // the brush colour.
  virtual void TextAt(int x, int y, std::string_view text) = 0;

  // The client area's current size, read at each use.
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;
};

// The pixels a fill covers, inclusive on both ends; empty when First > Last.
struct PixelSpan {
  int First, Last;
  bool Empty() const { return First > Last; }
};
struct FillPixels {
  PixelSpan Columns, Rows;
};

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

// Edges to pixels: left .. right - 1 and top .. bottom - 1; an edge pair given the wrong way
// round (bottom above top) covers bottom + 1 .. top instead.
FillPixels FillArea(int left, int top, int right, int bottom);

}  // namespace quenlith
