#include "FontWarmUp.h"

#include <QImage>
#include <QPainter>
#include <QString>

namespace quenlith {

FontWarmUp::FontWarmUp(const QFont& font)
    : Worker([font] {
        // Text drawn on an image is the painting Qt supports outside the GUI thread. The font
        // database and the matches it caches are shared by all threads; the engines made here
        // are this thread's own and go with it.
        QImage Canvas(64, 16, QImage::Format_RGB32);
        QPainter Painter(&Canvas);
        Painter.setFont(font);
        Painter.drawText(0, 12, QStringLiteral("Change to Fast Time 0123456789.-"));
      }) {}

FontWarmUp::~FontWarmUp() {
  if (Worker.joinable()) Worker.join();
}

}  // namespace quenlith
