#pragma once
// The display's texts are Latin-1 bytes; Qt's are QStrings.
#include <QString>
#include <string_view>

namespace quenlith {

inline QString ToQString(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quenlith
