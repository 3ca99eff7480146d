#pragma once
// The window's controls: a track bar and a push button in the style's look, which
// - draw the same picture at any screen ratio: below 1, where a painter that will not scale
//   down (Qt 6.4's; see PainterScalesBelowRatioOne) would paint a control's top-left corner at
//   full size, shifted to where its logical offset would be and clipped to its shrunken place,
//   they draw at ratio 1 into an image and shrink that onto the screen; input needs nothing,
//   Qt maps it in logical coordinates;
// - frame the focused control in the highlight colour, at least a device pixel wide.
#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <functional>

namespace quenlith {

class DrawnWhole {
 public:
  virtual ~DrawnWhole() = default;
  // The control as it draws itself at ratio 1, on what lies beneath it.
  virtual QImage Whole() const = 0;
};

namespace detail {
using ControlDrawing = std::function<void(QPainter&)>;
// `draw`, then the focus frame, on an image of the control's logical size filled with `under`.
QImage DrawAtRatioOne(const QWidget& control, const QColor& under, const ControlDrawing& draw);
// The same in the control's paint event, at the screen's ratio.
void PaintOnScreen(QWidget& control, const QColor& under, const ControlDrawing& draw);
}  // namespace detail

// A control of class Base that paints itself by the above; the class says what the style
// draws and what lies beneath.
template <class Base>
class SelfDrawn : public Base, public DrawnWhole {
 public:
  using Base::Base;
  QImage Whole() const final { return detail::DrawAtRatioOne(*this, Under(), Drawing()); }

 protected:
  void paintEvent(QPaintEvent*) final { detail::PaintOnScreen(*this, Under(), Drawing()); }
  virtual QColor Under() const = 0;
  virtual void Draw(QPainter& painter) const = 0;

 private:
  detail::ControlDrawing Drawing() const {
    return [this](QPainter& painter) { Draw(painter); };
  }
};

// Opaque in its palette's window colour, like a native track bar. It fills that itself
// rather than through Qt's background fill, which below a ratio of 1 lands at full size beside
// the control.
class TrackBar final : public SelfDrawn<QSlider> {
 public:
  using SelfDrawn::SelfDrawn;

 protected:
  QColor Under() const override { return palette().color(QPalette::Window); }
  void Draw(QPainter& painter) const override;
};

class PushButton final : public SelfDrawn<QPushButton> {
 public:
  using SelfDrawn::SelfDrawn;

 protected:
  QColor Under() const override { return Qt::transparent; }
  void Draw(QPainter& painter) const override;
};

}  // namespace quenlith
