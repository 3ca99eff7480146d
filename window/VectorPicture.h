#pragma once
// Placeholder until the vector canvas lands.
#include <QByteArray>
#include <QFont>
#include <QSize>
#include <QString>
#include <atomic>
#include <optional>

#include "Run.h"

namespace quenlith {
std::optional<QByteArray> VectorPictureBytes(const RecordedSweep& sweep, QSize size, const QFont& font,
                                             char decimalSeparator, PictureType type);
QString WriteVectorPicture(const RecordedSweep& sweep, QSize size, const QFont& font, char decimalSeparator,
                           PictureType type, const QString& path, const std::atomic<bool>* stop = nullptr);
}  // namespace quenlith
