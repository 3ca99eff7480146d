#pragma once
// What an operator keeps of the window: its picture on the clipboard or in a PNG, SVG or PDF
// file, and the sweep's numbers in a CSV file, for the sweep in progress or the last one that
// ran to its end; the command line that repeats the sweep in progress, and the last whole
// sweep's figures. The window's actions for it (Ctrl+C, Ctrl+S, Ctrl+E, the same with Shift for
// the last whole sweep, Ctrl+Shift+K, Ctrl+Shift+F, and a context menu), the file dialogs, and
// the writing, which runs beside the ticks: a picture encoded or drawn again, or a sweep
// formatted, on the main thread would hold up the ticks for tens of milliseconds.
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PictureReplay.h"
#include "RasterCanvas.h"
#include "Run.h"
#include "VectorPicture.h"

class QAction;
class QContextMenuEvent;
class QFileDialog;
class QWidget;

namespace quenlith {

// Empty when `image` went whole into `path` as PNG, else why not; the CSV of `rows`, header
// first, likewise. Each writes as WriteOut does: a file takes its name only once it is whole,
// a device or a pipe is written in place, and `stop` gives up a write that waits on a reader.
// `bytes` written to `path`, as the system names it, the way WriteOut writes; empty when they
// all went in, else why not.
std::string WriteBytes(const QByteArray& bytes, const std::string& path, const std::atomic<bool>* stop = nullptr,
                       PartWatch* watch = nullptr);
// `image` as the bytes of a PNG file, or none when it cannot be encoded.
std::optional<QByteArray> EncodedPng(const QImage& image);
QString WritePicture(const QImage& image, const QString& path, const std::atomic<bool>* stop = nullptr);
QString WriteSweepData(const SweepRows& rows, const QString& path, const std::atomic<bool>* stop = nullptr);
// "quenlith-20261217-104900.png" for `extension` "png" at that moment.
QString ProposedName(const QDateTime& at, const QString& extension);

// The picture of the ask's sweep drawn again from its record, as a file of `type`: a PNG of its
// raster drawing at the ask's size and ratio (PictureReplay::Picture), or an SVG or PDF of it;
// empty bytes and the failure in words when there are none.
EncodedPicture EncodeSweepPicture(const PictureReplay::Ask& ask, PictureType type);

// The command line that repeats the sweep in progress, or why none does: "quenlith --sweep
// --width W [--sweeps N] --pos-gain ... ", every setting as its slider stood at the sweep's reset.
struct RepeatingCommand {
  QString Command;
  QString WhyNot;  // empty when the command repeats it
};
RepeatingCommand CommandRepeating(const SweepRecord& record);

class Keeping final : public QObject {
  Q_OBJECT

 public:
  // What an action takes of the tick thread's simulation and its canvas, between two ticks: the
  // picture as drawn, at the screen's resolution, and the records. Both are valid only during
  // the call, which may run on another thread while the caller waits.
  using FrameUse = std::function<void(const Simulation& sim, const RasterCanvas& canvas)>;
  // `frame` hands its use the simulation and canvas of one moment, held still while the use
  // runs, or does not call it at all once there is nothing to take (the ticks have stopped); it
  // is called when an action is taken, each time.
  Keeping(QWidget& window, std::function<void(const FrameUse&)> frame);
  ~Keeping() override;

  QAction* CopyPicture() const { return Copy; }
  QAction* SavePicture() const { return Save; }
  QAction* ExportSweepData() const { return Export; }
  // The same three for the last sweep that ran to its end; not enabled before one has.
  QAction* CopyLastPicture() const { return CopyLast; }
  QAction* SaveLastPicture() const { return SaveLast; }
  QAction* ExportLastSweepData() const { return ExportLast; }
  QAction* CopySettings() const { return Settings; }
  QAction* CopyRunFigures() const { return Figures; }

  // A sweep has run to its end: the last whole sweep's actions have one to take.
  void SweepEnded();

  // The actions in a menu at `event`'s place, for a right click or the Menu key.
  void ShowMenu(const QContextMenuEvent& event);

  // Called on the main thread when a write or the clipboard's picture or text has finished: the
  // file (empty for the clipboard), and why it failed or empty. For tests and measurements.
  std::function<void(const QString& path, const QString& failure)> Finished;
  // Called on the main thread with the picture as an action takes it, in the same pass as the
  // window's own; for tests.
  std::function<void(const QImage&)> PictureTaken;
  // How long the last action held the ticks taking its copy of the picture or the records.
  using Clock = std::chrono::steady_clock;
  Clock::duration LastTake{};

 private:
  // A save dialog, made on first use and kept, and the write its answer starts.
  struct Asking {
    QFileDialog* Dialog = nullptr;
    // The file chosen, and the suffix of the type chosen with it.
    std::function<QString(const QString&, const QString&)> Write;
  };
  void AskAndWrite(Asking& ask, const QString& title, const QString& folder, const QString& extension,
                   const QString& filter, std::function<QString(const QString&, const QString&)> write);
  void Report(const QString& path, const QString& failure);
  void Tell(const QString& text);
  // Hands `use` the picture as drawn, copied into a buffer kept from one action to the next.
  void WithPicture(const std::function<void(const QImage&)>& use, bool madeJustNow = false);
  // `use` with the frame, the time the ticks were held for it kept in LastTake.
  void Take(const FrameUse& use);
  // What drawing a sweep again at the picture's size, ratio and lettering takes, and the sweep.
  std::optional<PictureReplay::Ask> LastSweepAsk();
  void PutOnClipboard(const QString& text);
  // The PNG bytes, or the failure to make them, as the copy's end.
  void PutOnClipboard(const std::optional<QByteArray>& png);
  // Settings' text, and whether it can be copied, as the menu shows it.
  void ShowSettingsState();

  QWidget& Window;
  std::function<void(const FrameUse&)> Frame;
  QAction* Copy;
  QAction* Save;
  QAction* Export;
  QAction* CopyLast;
  QAction* SaveLast;
  QAction* ExportLast;
  QAction* Settings;
  QAction* Figures;
  Asking PictureAsk, DataAsk;
  QImage Kept;
  // Set as the window goes, so that a write still waiting on a pipe's reader gives up.
  std::shared_ptr<std::atomic<bool>> Closing = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace quenlith
