#include "PictureReplay.h"

#include <utility>

#include "Platform.h"

namespace quenlith {

PictureReplay::PictureReplay(std::function<void(std::shared_ptr<Result>)> deliver)
    : Deliver(std::move(deliver)), Thread([this] { Loop(); }) {}

PictureReplay::~PictureReplay() { Stop(); }

void PictureReplay::Start(Ask ask) {
  {
    const std::lock_guard<std::mutex> Held(Lock);
    Wanted.store(ask.Number, std::memory_order_release);
    Next = std::move(ask);
  }
  Wake.notify_one();
}

void PictureReplay::Cancel() {
  const std::lock_guard<std::mutex> Held(Lock);
  Wanted.store(0, std::memory_order_release);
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
  if (!Thread.joinable()) return;
  {
    const std::lock_guard<std::mutex> Held(Lock);
    Stopping = true;
    Wanted.store(0, std::memory_order_release);
  }
  Wake.notify_one();
  Thread.join();
}

void PictureReplay::Loop() {
  Sleeper::WorkInTheBackground();
  for (;;) {
    std::optional<Ask> Job;
    std::vector<std::shared_ptr<void>> Freed;
    {
      std::unique_lock<std::mutex> Held(Lock);
      Wake.wait(Held, [this] { return Stopping || Next || !Garbage.empty(); });
      if (Stopping) return;
      Freed.swap(Garbage);
      Job.swap(Next);
    }
    Freed.clear();
    if (!Job) continue;
    const std::uint64_t Number = Job->Number;
    const auto Superseded = [this, Number] { return Wanted.load(std::memory_order_acquire) != Number; };
    auto Done = std::make_shared<Result>();
    Done->Number = Number;
    Done->Reset = Job->Sweep.Reset;
    Done->Canvas = std::make_unique<RasterCanvas>(Job->Size, std::move(Job->Letters), Job->Ratio);
    Done->Replay = std::make_unique<SweepReplay>(Job->Sweep, *Done->Canvas, Job->DecimalSeparator);
    Done->Outcome = Done->Replay->DrawTo(Job->Sweep.Rows, Job->Sweep.Moves, *Done->Canvas, Superseded);
    if (Done->Outcome == SweepReplay::Outcome::Cancelled || Superseded()) continue;
    // Copied here, with the canvas's painter still open, so that the tick thread need not.
    Done->Shown = Done->Canvas->Picture().copy();
    Done->Canvas->TakeDirty();
    Deliver(std::move(Done));
  }
}

}  // namespace quenlith
