#pragma once
// The window's client area as a retained image. The display draws into it; the window's paint
// handler copies it to the screen, so an area that was covered or hidden gets its picture back.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSize>

#include "Canvas.h"

namespace quenlith {

class RasterCanvas final : public Canvas {
 public:
  // A black image of the given size. The font is drawn without antialiasing, so every pixel of
  // a text is either the font or the brush colour.
  RasterCanvas(QSize size, const QFont& font);

  // The picture never grows beyond this on either side: a window stretched past any screen
  // would otherwise ask for gigabytes. The window shows black beyond it.
  static constexpr int LargestSide = 16384;

  void SetPenColour(Colour colour) override;
  void SetPenWidth(int width) override;
  void SetBrushColour(Colour colour) override;
  void SetFontColour(Colour colour) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Fill(int left, int top, int right, int bottom) override;
  void TextAt(int x, int y, std::string_view text) override;
  int ClientWidth() const override { return Image.width(); }
  int ClientHeight() const override { return Image.height(); }

  // Follows the client area: the pixels both sizes share stay, new area is black.
  void Resize(QSize size);
  void SetFont(const QFont& font);
  const QFont& Font() const { return TextFont; }

  const QImage& Picture() const { return Image; }
  // The area drawn since the last call; the window repaints it.
  QRegion TakeDirty();
  bool HasDirty() const { return !Dirty.isEmpty(); }

 private:
  void Touch(const QRect& rect);

  QImage Image;
  QFont TextFont;
  // A fresh device context's state: black pen one pixel wide, white brush, black text.
  QColor PenColour{Qt::black};
  int PenWidth = 1;
  QColor BrushColour{Qt::white};
  QColor FontColour{Qt::black};
  QPoint PenPosition;
  QRegion Dirty;
};

}  // namespace quenlith
