#pragma once
// Draws a sweep again from its record, at a new size or scale, on a thread of its own, so that
// the ticks go on meanwhile. One drawing at a time: a newer ask cancels the one under way. The
// result is handed back whole (a canvas, the replay's state and a copy of its picture to show)
// for the tick thread to catch up and swap in between two ticks. What the tick thread lets go
// of (a picture of many megabytes) is freed here, not on the ticks' time.
#include <QImage>
#include <QSize>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "RasterCanvas.h"
#include "Run.h"

namespace quenlith {

class PictureReplay {
 public:
  struct Ask {
    RecordedSweep Sweep;
    QSize Size;
    qreal Ratio = 1;
    RasterCanvas::Lettering Letters;
    char DecimalSeparator = '.';
  };
  struct Result {
    std::uint64_t Number = 0;
    std::uint64_t Reset = 0;  // the sweep drawn
    std::unique_ptr<RasterCanvas> Canvas;
    std::unique_ptr<SweepReplay> Replay;
    SweepReplay::Outcome Outcome = SweepReplay::Outcome::Drawn;
    // The picture as drawn here, to show; the canvas's dirty area is what was drawn after it.
    QImage Shown;
  };
  // Called on the replay's thread with each finished drawing that is still the latest asked.
  explicit PictureReplay(std::function<void(std::shared_ptr<Result>)> deliver);
  ~PictureReplay();
  PictureReplay(const PictureReplay&) = delete;
  PictureReplay& operator=(const PictureReplay&) = delete;

  // Starts drawing `ask` beside the caller; the result carries the number returned. Whatever
  // was asked is no longer wanted after Cancel.
  std::uint64_t Start(Ask ask);
  void Cancel();
  // Whether a result is of the latest ask, and not cancelled since.
  bool Wanted(const Result& result) const { return result.Number == Latest.load(std::memory_order_acquire); }
  // The same drawing on the calling thread, at once.
  static std::shared_ptr<Result> Draw(Ask ask);
  // Only the picture of that drawing, as the sweep stood at its last tick or where the chart at
  // this width is full: what keeping a sweep's picture writes.
  static QImage Picture(Ask ask);
  // Freed on this thread.
  void Dispose(std::shared_ptr<void> garbage);
  void Stop();

 private:
  void Loop();
  // The canvas and the replay drawn; Draw adds the copy to show.
  template <class Cancelled>
  static std::shared_ptr<Result> Drawing(Ask ask, std::uint64_t number, Cancelled cancelled);
  template <class Cancelled>
  static std::shared_ptr<Result> Draw(Ask ask, std::uint64_t number, Cancelled cancelled);

  std::function<void(std::shared_ptr<Result>)> Deliver;
  // The latest ask's number; 0 when none is wanted.
  std::atomic<std::uint64_t> Latest{0};
  std::uint64_t Asked = 0;  // under Lock
  std::mutex Lock;
  std::condition_variable Wake;
  std::optional<Ask> Next;
  std::vector<std::shared_ptr<void>> Garbage;
  bool Stopping = false;
  std::thread Thread;
};

}  // namespace quenlith
