#pragma once
// What an operator keeps of the window: its picture on the clipboard or in a PNG file, and
// the sweep's numbers in a CSV file. The window's actions for it (Ctrl+C, Ctrl+S, Ctrl+E and a
// context menu), the file dialogs, and the writing, which runs beside the ticks: a picture
// encoded or a sweep formatted on the main thread would hold up the ticks for tens of
// milliseconds.
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "Run.h"

class QAction;
class QContextMenuEvent;
class QFileDialog;
class QWidget;

namespace quenlith {

// Empty when `image` went whole into `path` as PNG, else why not; the CSV of `rows`, header
// first, likewise. Each writes as WriteOut does: a file takes its name only once it is whole,
// a device or a pipe is written in place, and `stop` gives up a write that waits on a reader.
QString WritePicture(const QImage& image, const QString& path, const std::atomic<bool>* stop = nullptr);
QString WriteSweepData(const SweepRows& rows, const QString& path, const std::atomic<bool>* stop = nullptr);
// "quenlith-20261217-104900.png" for `extension` "png" at that moment.
QString ProposedName(const QDateTime& at, const QString& extension);

class Keeping final : public QObject {
  Q_OBJECT

 public:
  // What an action takes: the picture as drawn, at the screen's resolution, and the sweep's
  // rows as they stood at that picture. Both are valid only during the call, which may run on
  // another thread while the caller waits.
  using FrameUse = std::function<void(const QImage& picture, const SweepRows& rows)>;
  // `frame` hands its use the picture and the rows of one moment, held still while the use runs,
  // or does not call it at all once there is nothing to take (the ticks have stopped); it is
  // called when an action is taken, each time.
  Keeping(QWidget& window, std::function<void(const FrameUse&)> frame);
  ~Keeping() override;

  QAction* CopyPicture() const { return Copy; }
  QAction* SavePicture() const { return Save; }
  QAction* ExportSweepData() const { return Export; }

  // The three actions in a menu at `event`'s place, for a right click or the Menu key.
  void ShowMenu(const QContextMenuEvent& event);

  // Called on the main thread when a write or the clipboard's picture has finished: the file
  // (empty for the clipboard), and why it failed or empty. For tests and measurements.
  std::function<void(const QString& path, const QString& failure)> Finished;
  // Called on the main thread with the picture as an action takes it, in the same pass as the
  // window's own; for tests.
  std::function<void(const QImage&)> PictureTaken;
  // How long the last action held the picture taking its copy of it or of the rows.
  using Clock = std::chrono::steady_clock;
  Clock::duration LastTake{};

 private:
  // A save dialog, made on first use and kept, and the write its answer starts.
  struct Asking {
    QFileDialog* Dialog = nullptr;
    std::function<QString(const QString&)> Write;
  };
  void AskAndWrite(Asking& ask, const QString& title, const QString& folder, const QString& extension,
                   const QString& filter, std::function<QString(const QString&)> write);
  void Report(const QString& path, const QString& failure);
  // Hands `use` the picture as drawn, copied into a buffer kept from one action to the next.
  void WithPicture(const std::function<void(const QImage&)>& use, bool madeJustNow = false);

  QWidget& Window;
  std::function<void(const FrameUse&)> Frame;
  QAction* Copy;
  QAction* Save;
  QAction* Export;
  Asking PictureAsk, DataAsk;
  QImage Kept;
  // Set as the window goes, so that a write still waiting on a pipe's reader gives up.
  std::shared_ptr<std::atomic<bool>> Closing = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace quenlith
