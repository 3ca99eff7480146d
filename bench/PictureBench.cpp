// A whole sweep's picture at 1280 x 900 made into a file's bytes: a PNG (the raster canvas's
// replay of the record, then the PNG encoder, as saving the window's picture does), an SVG and a
// PDF (the vector picture from the same record), each compact and as drawn.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QSize>

#include "Quenlith.h"
#include "TickMix.h"
#include "WholeSweep.h"
#include "Window.h"

namespace quenlith::bench {
namespace {

const RecordedSweep& Sweep() {
  static const RecordedSweep Recorded = testing::WholeSweep(ClientW, ClientH);
  return Recorded;
}

// As the window's Save last sweep's picture makes it: the sweep drawn again, then encoded.
QByteArray Png(const RecordedSweep& sweep, QSize size) {
  return EncodeSweepPicture({sweep, size, 1, RasterCanvas::LetteringFor(WindowFont()), '.'}, PictureType::Png).Bytes;
}

// Arguments: the type (PictureType's order: PNG, SVG, PDF) and, for a vector picture, whether it
// is drawn as it went (VectorDrawing's order: compact, as drawn). One iteration is one file.
void BM_SweepPicture(benchmark::State& state) {
  const auto Type = static_cast<PictureType>(state.range(0));
  const auto Drawing = static_cast<VectorDrawing>(state.range(1));
  const RecordedSweep& Recorded = Sweep();
  const QSize Size(ClientW, ClientH);
  const auto Make = [&]() -> QByteArray {
    if (Type == PictureType::Png) return Png(Recorded, Size);
    return EncodeVectorPicture(Recorded, Size, WindowFont(), '.', Type, nullptr, Drawing).Bytes;
  };
  const QByteArray First = Make();  // warm-up: the font's glyphs, the allocator's first pages
  if (First.isEmpty()) {
    state.SkipWithError("the picture could not be made");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(Make().size());
  state.counters["bytes"] = static_cast<double>(First.size());
}
BENCHMARK(BM_SweepPicture)
    ->ArgNames({"type", "as_drawn"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5);

}  // namespace
}  // namespace quenlith::bench
