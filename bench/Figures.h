#pragma once
// The table of figures each benchmark program ends with. It is also appended, one
// tab-separated line a figure, to the file named by QUENLITH_BENCH_SUMMARY, from which
// scripts/bench.sh prints its closing summary.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace quenlith::bench {

inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

class FigureTable {
 public:
  void Add(std::string figure, std::string measured, std::string target) {
    Rows.push_back({std::move(figure), std::move(measured), std::move(target)});
  }
  void Note(std::string text) { Notes.push_back(std::move(text)); }

  // The table on standard output; the rows also to the summary file when one is named.
  void Print(const char* title) const {
    std::size_t wide[3] = {6, 8, 6};
    for (const Row& row : Rows) {
      wide[0] = std::max(wide[0], row.Figure.size());
      wide[1] = std::max(wide[1], row.Measured.size());
      wide[2] = std::max(wide[2], row.Target.size());
    }
    std::printf("\n== %s\n", title);
    const auto line = [&](const std::string& a, const std::string& b, const std::string& c) {
      std::printf("  %-*s  %-*s  %s\n", static_cast<int>(wide[0]), a.c_str(), static_cast<int>(wide[1]), b.c_str(),
                  c.c_str());
    };
    line("figure", "measured", "target");
    line(std::string(wide[0], '-'), std::string(wide[1], '-'), std::string(wide[2], '-'));
    for (const Row& row : Rows) line(row.Figure, row.Measured, row.Target);
    for (const std::string& note : Notes) std::printf("  note: %s\n", note.c_str());
    std::fflush(stdout);
    if (const char* path = std::getenv("QUENLITH_BENCH_SUMMARY"); path && *path) {
      if (std::FILE* file = std::fopen(path, "a")) {
        for (const Row& row : Rows)
          std::fprintf(file, "%s\t%s\t%s\n", row.Figure.c_str(), row.Measured.c_str(), row.Target.c_str());
        std::fclose(file);
      }
    }
  }

  bool Empty() const { return Rows.empty(); }

 private:
  struct Row {
    std::string Figure, Measured, Target;
  };
  std::vector<Row> Rows;
  std::vector<std::string> Notes;
};

// The q-quantile (0..1) of values, nearest rank; NaN when there are none.
inline double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const double rank = std::ceil(q * static_cast<double>(values.size()));
  const std::size_t index = static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size()))) - 1;
  return values[index];
}

}  // namespace quenlith::bench
