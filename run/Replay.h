#pragma once
// A sweep drawn again from its record: the ticks' own drawing, fed from the recorded rows
// instead of the model, into a canvas of any size. The picture is the one the sweep would have
// had, had it started at that size; the model is never stepped.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Display.h"
#include "Model.h"
#include "SweepRecord.h"

namespace quenlith {

class SweepReplay {
 public:
  // Draws the sweep's reset on `canvas`: the frame and every label, at the canvas's size.
  SweepReplay(const RecordedSweep& sweep, Canvas& canvas, char decimalSeparator);

  enum class Outcome {
    Drawn,      // every row given, and the handlers after the last of them
    Ended,      // the chart at this canvas's width was full after row Drawn(): the sweep ended there
    Cancelled,  // `cancelled` said so; drawing may go on with a later call
  };
  // Draws the rows from Drawn() to the end of `rows`, with the handlers among them (`moves`, the
  // sweep's whole list so far), onto the canvas the reset was drawn on. A later call with more
  // rows of the same sweep goes on from where this one stopped. `cancelled` is asked now and
  // then.
  template <class Cancelled>
  Outcome DrawTo(const SweepRows& rows, std::span<const HandledMove> moves, Canvas& canvas, Cancelled cancelled);
  Outcome DrawTo(const SweepRows& rows, std::span<const HandledMove> moves, Canvas& canvas) {
    return DrawTo(rows, moves, canvas, [] { return false; });
  }

  std::size_t Drawn() const { return Rows; }
  // The display's record as the last row drawn left it: live ticks can go on from it.
  const DisplayState& Display() const { return Shown; }

 private:
  void DrawMovesBefore(std::size_t row, std::span<const HandledMove> moves, Canvas& canvas);
  void DrawRow(const SweepRow& row, Canvas& canvas);

  ModelState Model{};
  DisplayState Shown{};
  FixedControlPanel Panel;
  char DecimalSeparator;
  std::size_t Rows = 0;
  std::size_t MovesDrawn = 0;
};

template <class Cancelled>
SweepReplay::Outcome SweepReplay::DrawTo(const SweepRows& rows, std::span<const HandledMove> moves, Canvas& canvas,
                                         Cancelled cancelled) {
  // Rows come a block at a time; asking after each keeps a cancel prompt and cheap.
  constexpr std::size_t RowsBetweenAsks = 256;
  if (ChartFull(Shown, canvas)) return Outcome::Ended;
  while (Rows < rows.size()) {
    DrawMovesBefore(Rows, moves, canvas);
    DrawRow(rows[Rows], canvas);
    ++Rows;
    if (ChartFull(Shown, canvas)) return Outcome::Ended;
    if (Rows % RowsBetweenAsks == 0 && cancelled()) return Outcome::Cancelled;
  }
  DrawMovesBefore(Rows, moves, canvas);
  return Outcome::Drawn;
}

}  // namespace quenlith
