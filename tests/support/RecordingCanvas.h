#pragma once
// A canvas that draws nothing and remembers everything: each operation with its arguments and
// the pen, brush and font in force when it ran. Tests assert on the structured record or on
// Log(), one readable line per drawing operation.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Canvas.h"
#include "Colours.h"

namespace quenlith::testing {

enum class OpKind { SetPenColour, SetPenWidth, SetBrushColour, SetFontColour, MoveTo, LineTo, Fill, TextAt };

struct CanvasOp {
  OpKind Kind = OpKind::MoveTo;
  int X = 0, Y = 0;               // MoveTo, LineTo, TextAt; Fill's left and top; SetPenWidth's width in X
  int Right = 0, Bottom = 0;      // Fill
  std::string Text;               // TextAt
  Colour Pen{}, Brush{}, Font{};  // in force after the operation
  int PenWidth = 0;
  int FromX = 0, FromY = 0;  // LineTo: the pen position it started from
  int Tag = 0;               // the canvas's Tag when the operation ran
};

// "grey", "red"... for the program's colours, rgb(r,g,b) for any other.
inline std::string ColourName(Colour c) {
  struct Named {
    Colour C;
    const char* Name;
  };
  static constexpr Named names[] = {
      {Colours::BackgroundGrey, "grey"},
      {Colours::Black, "black"},
      {Colours::White, "white"},
      {Colours::Red, "red"},
      {Colours::Green, "green"},
      {Colours::PedalBlue, "blue"},
      {Colours::DecelerationPurple, "purple"},
  };
  for (const Named& n : names)
    if (n.C == c) return n.Name;
  char text[32];
  std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", c.Red, c.Green, c.Blue);
  return text;
}

// One line per drawing operation, with the colours it used:
//   move 0,760 | line 1279,760 red/2 | fill 0,0,1279,899 grey | text 8,27 black/grey "Pos Gain = 0.40"
inline std::string Describe(const CanvasOp& op) {
  const auto pair = [](int a, int b) { return std::to_string(a) + "," + std::to_string(b); };
  switch (op.Kind) {
    case OpKind::MoveTo:
      return "move " + pair(op.X, op.Y);
    case OpKind::LineTo:
      return "line " + pair(op.X, op.Y) + " " + ColourName(op.Pen) + "/" + std::to_string(op.PenWidth);
    case OpKind::Fill:
      return "fill " + pair(op.X, op.Y) + "," + pair(op.Right, op.Bottom) + " " + ColourName(op.Brush);
    case OpKind::TextAt:
      return "text " + pair(op.X, op.Y) + " " + ColourName(op.Font) + "/" + ColourName(op.Brush) + " \"" + op.Text +
             "\"";
    case OpKind::SetPenColour:
      return "pen " + ColourName(op.Pen);
    case OpKind::SetPenWidth:
      return "pen width " + std::to_string(op.PenWidth);
    case OpKind::SetBrushColour:
      return "brush " + ColourName(op.Brush);
    case OpKind::SetFontColour:
      return "font " + ColourName(op.Font);
  }
  return "?";
}

inline bool IsDrawing(OpKind kind) {
  return kind == OpKind::MoveTo || kind == OpKind::LineTo || kind == OpKind::Fill || kind == OpKind::TextAt;
}

class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas(int width = 1280, int height = 900) : Width(width), Height(height) {}

  int Width, Height;  // the client size reported; change it to simulate a resize
  int Tag = 0;        // copied into every operation, e.g. the tick that ran it

  void SetPenColour(Colour colour) override {
    Pen = colour;
    Record(OpKind::SetPenColour);
  }
  void SetPenWidth(int width) override {
    PenWidth = width;
    Record(OpKind::SetPenWidth, width);
  }
  void SetBrushColour(Colour colour) override {
    Brush = colour;
    Record(OpKind::SetBrushColour);
  }
  void SetFontColour(Colour colour) override {
    Font = colour;
    Record(OpKind::SetFontColour);
  }
  void MoveTo(int x, int y) override {
    PenX = x;
    PenY = y;
    Record(OpKind::MoveTo, x, y);
  }
  void LineTo(int x, int y) override {
    CanvasOp& op = Record(OpKind::LineTo, x, y);
    op.FromX = PenX;
    op.FromY = PenY;
    PenX = x;
    PenY = y;
  }
  void Fill(int left, int top, int right, int bottom) override { Record(OpKind::Fill, left, top, right, bottom); }
  void TextAt(int x, int y, std::string_view text) override { Record(OpKind::TextAt, x, y).Text = text; }
  int ClientWidth() const override { return Width; }
  int ClientHeight() const override { return Height; }

  // The canvas's state now.
  Colour Pen{}, Brush{}, Font{};
  int PenWidth = 1;
  int PenX = 0, PenY = 0;

  std::vector<CanvasOp> Ops;

  void Clear() { Ops.clear(); }

  // Drawing operations only, described; colour changes show in the colours each one used.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    for (const CanvasOp& op : Ops)
      if (IsDrawing(op.Kind)) lines.push_back(Describe(op));
    return lines;
  }

  std::vector<const CanvasOp*> Texts() const {
    return Where([](const CanvasOp& op) { return op.Kind == OpKind::TextAt; });
  }

  // Operations that satisfy `keep`, in order.
  template <class Predicate>
  std::vector<const CanvasOp*> Where(Predicate keep) const {
    std::vector<const CanvasOp*> found;
    for (const CanvasOp& op : Ops)
      if (keep(op)) found.push_back(&op);
    return found;
  }

  // Texts that begin with `prefix`.
  std::vector<const CanvasOp*> TextsStarting(std::string_view prefix) const {
    return Where([prefix](const CanvasOp& op) {
      return op.Kind == OpKind::TextAt && std::string_view(op.Text).substr(0, prefix.size()) == prefix;
    });
  }

 private:
  CanvasOp& Record(OpKind kind, int x = 0, int y = 0, int right = 0, int bottom = 0) {
    CanvasOp& op = Ops.emplace_back();
    op.Kind = kind;
    op.X = x;
    op.Y = y;
    op.Right = right;
    op.Bottom = bottom;
    op.Pen = Pen;
    op.Brush = Brush;
    op.Font = Font;
    op.PenWidth = PenWidth;
    op.Tag = Tag;
    return op;
  }
};

}  // namespace quenlith::testing
