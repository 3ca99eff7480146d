#include "VectorPicture.h"

namespace quenlith {
std::optional<QByteArray> VectorPictureBytes(const RecordedSweep&, QSize, const QFont&, char, PictureType) {
  return std::nullopt;
}
QString WriteVectorPicture(const RecordedSweep&, QSize, const QFont&, char, PictureType, const QString&,
                           const std::atomic<bool>*) {
  return QStringLiteral("vector pictures are not built yet");
}
}  // namespace quenlith
