#pragma once
// The window's controls: a track bar and a push button in the style's look, which
// - draw the same picture at any screen ratio: below 1, where Qt's painter will not go (it
//   would paint a control's top-left corner at full size, shifted to where its logical offset
//   would be and clipped to its shrunken place), they draw at ratio 1 into an image and shrink
//   that onto the screen; input needs nothing, Qt maps it in logical coordinates;
// - frame the focused control in the highlight colour, at least a device pixel wide.
#include <QImage>
#include <QPushButton>
#include <QSlider>

namespace quenlith {

class DrawnWhole {
 public:
  virtual ~DrawnWhole() = default;
  // The control as it draws itself at ratio 1, on what lies beneath it.
  virtual QImage Whole() const = 0;
};

// Opaque in its palette's window colour, like a native track bar.
class TrackBar final : public QSlider, public DrawnWhole {
 public:
  using QSlider::QSlider;
  QImage Whole() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Draw(QPainter& painter) const;
};

class PushButton final : public QPushButton, public DrawnWhole {
 public:
  using QPushButton::QPushButton;
  QImage Whole() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Draw(QPainter& painter) const;
};

}  // namespace quenlith
