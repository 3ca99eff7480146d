#pragma once
// A CSV text read back by the tests' own rules: split at a character, and a field read as the
// double it writes, every character of it; and the text a run without a window writes.
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Sweep.h"

namespace quenlith::testing {

inline std::vector<std::string_view> Split(std::string_view text, char at) {
  std::vector<std::string_view> Parts;
  for (std::size_t Start = 0;;) {
    const std::size_t End = text.find(at, Start);
    Parts.push_back(text.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start));
    if (End == std::string_view::npos) return Parts;
    Start = End + 1;
  }
}

inline double Read(std::string_view field) {
  double Value = 0;
  const auto [End, Error] = std::from_chars(field.data(), field.data() + field.size(), Value);
  EXPECT_TRUE(Error == std::errc() && End == field.data() + field.size()) << "not a number: '" << field << "'";
  return Value;
}

// All that RunSweeps hands its writer, which takes it all.
inline std::string SweepText(const SweepRunSettings& settings) {
  std::string Text;
  EXPECT_TRUE(RunSweeps(settings, [&Text](std::string_view part) {
    Text += part;
    return true;
  }));
  return Text;
}

}  // namespace quenlith::testing
