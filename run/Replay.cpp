/*
 * Redraws a recorded sweep by setting up the display as a live reset would, then feeding each
 * recorded row to the tick's drawing, with the slider moves replayed in between.
 */
#include "Replay.h"

namespace quenlith {

SweepReplay::SweepReplay(const RecordedSweep& sweep, Canvas& canvas, char decimalSeparator)
    : DecimalSeparator(decimalSeparator) {
  for (std::size_t s = 0; s < SliderCount; ++s) Panel.SetPosition(static_cast<Slider>(s), sweep.StartPositions[s]);
  SweepReset({Model, Shown, DecimalSeparator}, canvas, Panel);
  const CarriedOver& Carried = sweep.Carried;
  Shown.CarX = Carried.CarX;
  // A plotted trace is carried as a rise above the chart's base, so it fits a canvas of another
  // height.
  Shown.PedalTracePrevY =
      Carried.Plotted ? static_cast<std::int16_t>(Shown.ChartBaseY - Carried.PedalRise) : Carried.PedalTracePrevY;
}

void SweepReplay::DrawMovesBefore(std::size_t row, std::span<const HandledMove> moves, Canvas& canvas) {
  // MovesDrawn lasts across calls, so no move is drawn twice; the list must be ordered by row.
  for (; MovesDrawn < moves.size() && moves[MovesDrawn].Row <= row; ++MovesDrawn) {
    const HandledMove& Move = moves[MovesDrawn];
    Panel.SetPosition(Move.Control, Move.Position);
    SliderChange(Move.Control, {Model, Shown, DecimalSeparator}, canvas, Panel);
  }
}

void SweepReplay::DrawRow(const SweepRow& row, Canvas& canvas) {
  // Every number the drawing reads of the model is in the row; the time step is the reset's.
  for (std::size_t c = 0; c < ModelColumns.size(); ++c) Model.*ModelColumns[c].Field = row.Values[c];
  DrawTick({Model, Shown, DecimalSeparator}, canvas);
}

}  // namespace quenlith
