#pragma once
// The kinds of file a sweep's picture is kept as, named by the file's suffix.
#include <optional>
#include <string_view>

namespace quenlith {

enum class PictureType { Png, Svg, Pdf };

// The type a file's name asks for: ".png", ".svg" or ".pdf" at its end, in any case; none for
// any other name.
inline std::optional<PictureType> PictureTypeOf(std::string_view path) {
  const auto EndsWith = [path](std::string_view suffix) {
    if (path.size() <= suffix.size()) return false;
    const std::string_view End = path.substr(path.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
      if ((End[i] | 0x20) != suffix[i]) return false;
    return true;
  };
  if (EndsWith(".png")) return PictureType::Png;
  if (EndsWith(".svg")) return PictureType::Svg;
  if (EndsWith(".pdf")) return PictureType::Pdf;
  return std::nullopt;
}

}  // namespace quenlith
