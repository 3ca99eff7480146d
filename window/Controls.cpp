#include "Controls.h"

#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <cmath>

#include "Platform.h"

namespace quenlith {

namespace {

// Set up as a painter begun on the control itself is.
void PaintAsOn(QPainter& painter, const QWidget& control) {
  painter.setFont(control.font());
  painter.setPen(control.palette().color(control.foregroundRole()));
  painter.setBackground(control.palette().brush(control.backgroundRole()));
}

// The focused control's frame, in the highlight colour, at least one device pixel wide at any
// ratio: the style marks focus only after a key has moved it, and faintly.
void FrameFocus(QPainter& painter, const QWidget& control) {
  if (!control.hasFocus()) return;
  const qreal Ratio = control.devicePixelRatioF();
  const int Width = Ratio < 1 ? static_cast<int>(std::ceil(1 / Ratio)) : 1;
  const QRect Area = control.rect();
  const QColor Colour = control.palette().color(QPalette::Highlight);
  painter.fillRect(QRect(Area.left(), Area.top(), Area.width(), Width), Colour);
  painter.fillRect(QRect(Area.left(), Area.bottom() + 1 - Width, Area.width(), Width), Colour);
  painter.fillRect(QRect(Area.left(), Area.top(), Width, Area.height()), Colour);
  painter.fillRect(QRect(Area.right() + 1 - Width, Area.top(), Width, Area.height()), Colour);
}

}  // namespace

namespace detail {

QImage DrawAtRatioOne(const QWidget& control, const QColor& under, const ControlDrawing& draw) {
  QImage Image(control.size(), QImage::Format_ARGB32_Premultiplied);
  Image.fill(under);
  QPainter Painter(&Image);
  PaintAsOn(Painter, control);
  draw(Painter);
  FrameFocus(Painter, control);
  return Image;
}

void PaintOnScreen(QWidget& control, const QColor& under, const ControlDrawing& draw) {
  const qreal Ratio = control.devicePixelRatioF();
  if (Ratio >= 1 || PainterScalesBelowRatioOne()) {
    QPainter Painter(&control);
    if (under.alpha() != 0) Painter.fillRect(control.rect(), under);
    draw(Painter);
    FrameFocus(Painter, control);
    return;
  }
  const QImage Whole = DrawAtRatioOne(control, under, draw);
  // The painter's origin lies at the control's logical offset in the window; its place on the
  // screen is that offset times the ratio.
  const QPointF Offset = control.mapTo(control.window(), QPoint(0, 0));
  QPainter Screen(&control);
  Screen.setRenderHint(QPainter::SmoothPixmapTransform);
  Screen.translate(Offset * Ratio - Offset);
  Screen.scale(Ratio, Ratio);
  Screen.drawImage(QPoint(0, 0), Whole);
}

}  // namespace detail

void TrackBar::Draw(QPainter& painter) const {
  QStyleOptionSlider Option;
  initStyleOption(&Option);
  // One part at a time, in the style's order. Drawn in one call, the ticks take the groove's
  // highlight colour whenever the style had to render the groove afresh, so they would change
  // colour with the state of its pixmap cache.
  for (const QStyle::SubControl Part : {QStyle::SC_SliderGroove, QStyle::SC_SliderTickmarks, QStyle::SC_SliderHandle}) {
    if (Part == QStyle::SC_SliderTickmarks && tickPosition() == NoTicks) continue;
    Option.subControls = Part;
    style()->drawComplexControl(QStyle::CC_Slider, &Option, &painter, this);
  }
}

void PushButton::Draw(QPainter& painter) const {
  QStyleOptionButton Option;
  initStyleOption(&Option);
  style()->drawControl(QStyle::CE_PushButton, &Option, &painter, this);
}

}  // namespace quenlith
