/*
 * Replays a recorded sweep onto a fresh canvas, on a worker thread or directly for a caller who
 * waits. One slot holds the next job and one atomic number names the job still wanted; a drawing
 * whose number no longer matches is dropped. Slot and number change together under the mutex,
 * while the drawing itself runs unlocked.
 */
#include "PictureReplay.h"

#include <utility>

#include "Platform.h"

namespace quenlith {

PictureReplay::PictureReplay(std::function<void(std::shared_ptr<Result>)> deliver)
    : Deliver(std::move(deliver)), Thread([this] { Loop(); }) {}

PictureReplay::~PictureReplay() { Stop(); }

std::uint64_t PictureReplay::Start(Ask ask) {
  std::uint64_t Number = 0;
  {
    const std::lock_guard<std::mutex> Held(Lock);
    // Counting starts at 1, so the 0 that Cancel and Stop store matches no job.
    Number = ++Asked;
    Latest.store(Number, std::memory_order_release);
    // Replaces an ask not yet begun: if 4 and 5 both arrive before the thread wakes, only 5 is
    // drawn.
    Next = std::move(ask);
  }
  Wake.notify_one();
  return Number;
}

template <class Cancelled>
std::shared_ptr<PictureReplay::Result> PictureReplay::Drawing(Ask ask, std::uint64_t number, Cancelled cancelled) {
  auto Done = std::make_shared<Result>();
  Done->Number = number;
  Done->Reset = ask.Sweep.Reset;
  Done->Canvas = std::make_unique<RasterCanvas>(ask.Size, std::move(ask.Letters), ask.Ratio);
  Done->Replay = std::make_unique<SweepReplay>(ask.Sweep, *Done->Canvas, ask.DecimalSeparator);
  Done->Outcome = Done->Replay->DrawTo(ask.Sweep.Rows, ask.Sweep.Moves, *Done->Canvas, cancelled);
  return Done->Outcome == SweepReplay::Outcome::Cancelled ? nullptr : Done;
}

template <class Cancelled>
std::shared_ptr<PictureReplay::Result> PictureReplay::Draw(Ask ask, std::uint64_t number, Cancelled cancelled) {
  std::shared_ptr<Result> Done = Drawing(std::move(ask), number, cancelled);
  if (!Done) return nullptr;
  // Copied here, with the canvas's painter still open, so that the tick thread need not.
  Done->Shown = Done->Canvas->Picture().copy();
  Done->Canvas->TakeDirty();
  return Done;
}

std::shared_ptr<PictureReplay::Result> PictureReplay::Draw(Ask ask) {
  return Draw(std::move(ask), 0, [] { return false; });
}

QImage PictureReplay::Picture(Ask ask) {
  // Handed over, not copied: nothing draws on it after.
  return Drawing(std::move(ask), 0, [] { return false; })->Canvas->TakePicture();
}

void PictureReplay::Cancel() {
  const std::lock_guard<std::mutex> Held(Lock);
  Latest.store(0, std::memory_order_release);
  Next.reset();
}

void PictureReplay::Dispose(std::shared_ptr<void> garbage) {
  {
    const std::lock_guard<std::mutex> Held(Lock);
    Garbage.push_back(std::move(garbage));
  }
  Wake.notify_one();
}

void PictureReplay::Stop() {
  // Already joined: the destructor after an explicit Stop ends here.
  if (!Thread.joinable()) return;
  {
    const std::lock_guard<std::mutex> Held(Lock);
    Stopping = true;
    Latest.store(0, std::memory_order_release);
  }
  Wake.notify_one();
  Thread.join();
}

void PictureReplay::Loop() {
  Sleeper::WorkInTheBackground();
  for (;;) {
    std::optional<Ask> Job;
    std::uint64_t Number = 0;
    std::vector<std::shared_ptr<void>> Freed;
    {
      std::unique_lock<std::mutex> Held(Lock);
      Wake.wait(Held, [this] { return Stopping || Next || !Garbage.empty(); });
      if (Stopping) return;
      Freed.swap(Garbage);
      Job.swap(Next);
      // Start sets number and job under the same lock, so a job taken here is the one Asked
      // counts.
      Number = Asked;
    }
    // Freed with the lock released, so that a long release does not hold up Start or Dispose.
    Freed.clear();
    if (!Job) continue;
    const auto Superseded = [this, Number] { return Latest.load(std::memory_order_acquire) != Number; };
    std::shared_ptr<Result> Done = Draw(std::move(*Job), Number, Superseded);
    // Asked again, since a cancel may come after the last pixel; one during Deliver is left to
    // Wanted.
    if (Done && !Superseded()) Deliver(std::move(Done));
  }
}

}  // namespace quenlith
