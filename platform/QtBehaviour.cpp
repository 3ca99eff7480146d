#include "QtBehaviour.h"

#include <QColor>
#include <QImage>
#include <QPainter>

namespace quenlith {

bool PainterScalesBelowRatioOne() {
  static const bool Scales = [] {
    // Four device pixels square at ratio 0.5 is eight logical pixels square. A painter that
    // follows the ratio fills two logical pixels as one device pixel; one that keeps the
    // ratio at 1 fills four.
    QImage Probe(4, 4, QImage::Format_RGB32);
    Probe.fill(Qt::black);
    Probe.setDevicePixelRatio(0.5);
    {
      QPainter Painter(&Probe);
      Painter.fillRect(QRect(0, 0, 2, 2), Qt::white);
    }
    return Probe.pixelColor(0, 0) == Qt::white && Probe.pixelColor(1, 1) == Qt::black;
  }();
  return Scales;
}

}  // namespace quenlith
