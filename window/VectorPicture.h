#pragma once
// A sweep's picture as a vector file, SVG or PDF, drawn from its record at any size: lines as
// lines, text as text, and the same picture as the raster one of that size. Any thread may make
// one; the fonts need a QGuiApplication (the offscreen platform will do).
#include <QByteArray>
#include <QFont>
#include <QPainter>
#include <QSize>
#include <QString>
#include <atomic>

#include "Run.h"

namespace quenlith {

// How a picture's elements are written. Compact: an element that later opaque fills cover
// wholly is left out (the position readout is erased and written anew at every plotted point,
// the car block at every move), and elements of one style are drawn together wherever nothing
// they overlap lies between; the picture is the same, its file a fraction of the size. As drawn:
// every operation of the drawing in its order.
enum class VectorDrawing { Compact, AsDrawn };

// Draws `sweep` through `painter`, open on a device of `size` logical pixels, as the sweep's
// picture stood at its last tick (the chart at this width full, or its last row drawn), in the
// raster canvas's way with `font`. False, with the drawing unfinished, once `stop` is set.
bool PaintSweep(const RecordedSweep& sweep, QSize size, const QFont& font, char decimalSeparator, QPainter& painter,
                const std::atomic<bool>* stop = nullptr, VectorDrawing drawing = VectorDrawing::Compact);

// The picture as the bytes of a file of `type` (Svg or Pdf), `size` logical pixels: an SVG of
// that many user units with its viewBox, or a PDF of one page that many points, without
// margins. Bytes empty and the failure in words when there is none.
struct EncodedPicture {
  QByteArray Bytes;
  QString Failure;
};
EncodedPicture EncodeVectorPicture(const RecordedSweep& sweep, QSize size, const QFont& font, char decimalSeparator,
                                   PictureType type, const std::atomic<bool>* stop = nullptr,
                                   VectorDrawing drawing = VectorDrawing::Compact);

// The same written to `path` as WriteOut writes (a file takes its name only once whole, a pipe
// or a device is written in place, `stop` gives up a write that waits on a reader); empty on
// success, else why not.
QString WriteVectorPicture(const RecordedSweep& sweep, QSize size, const QFont& font, char decimalSeparator,
                           PictureType type, const QString& path, const std::atomic<bool>* stop = nullptr);

}  // namespace quenlith
