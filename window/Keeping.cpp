#include "Keeping.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "Run.h"

namespace quenlith {

namespace {

// `work` on the thread pool, then `then` with what it gave back on the main thread, unless
// `owner` is gone by then: only there can that be asked.
template <class Work, class Then>
void Beside(QObject* owner, Work work, Then then) {
  QThreadPool::globalInstance()->start([Owner = QPointer<QObject>(owner), work, then] {
    auto Result = work();
    // Moved, so that what the work made has no second reference left on this thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [Owner, then, Result = std::move(Result)]() mutable {
      if (Owner) then(std::move(Result));
    });
  });
}

// The user's folder of that kind, or home where there is none yet.
QString Folder(QStandardPaths::StandardLocation kind) {
  const QString Path = QStandardPaths::writableLocation(kind);
  return !Path.isEmpty() && QFileInfo(Path).isDir() ? Path : QDir::homePath();
}

// `image` as the bytes of a PNG file, or none when it cannot be encoded.
std::optional<QByteArray> EncodedPng(const QImage& image) {
  QByteArray Png;
  QBuffer Buffer(&Png);
  if (!Buffer.open(QIODevice::WriteOnly) || !QImageWriter(&Buffer, "png").write(image)) return std::nullopt;
  return Png;
}

}  // namespace

QString WritePicture(const QImage& image, const QString& path, const std::atomic<bool>* stop) {
  // Encoded whole first: a writer that fails half-way through the image says nothing of why.
  const std::optional<QByteArray> Png = EncodedPng(image);
  if (!Png) return QStringLiteral("the picture could not be encoded");
  return QString::fromStdString(WriteOut(
      QFile::encodeName(path).toStdString(),
      [&Png](const TextSink& sink) { return sink(std::string_view(Png->constData(), Png->size())); }, stop));
}

QString WriteSweepData(const SweepRows& rows, const QString& path, const std::atomic<bool>* stop) {
  return QString::fromStdString(WriteOut(
      QFile::encodeName(path).toStdString(),
      [&rows](const TextSink& sink) { return sink(CsvHeader()) && WriteCsvRows(rows, sink); }, stop));
}

QString ProposedName(const QDateTime& at, const QString& extension) {
  return QStringLiteral("quenlith-%1.%2").arg(at.toString(QStringLiteral("yyyyMMdd-HHmmss")), extension);
}

Keeping::Keeping(QWidget& window, std::function<void(const FrameUse&)> frame)
    : QObject(&window), Window(window), Frame(std::move(frame)) {
  const auto Make = [this](const QString& text, QKeySequence keys) {
    auto* Action = new QAction(text, &Window);
    Action->setShortcut(keys);
    // Whatever control has the focus; none of the controls takes these keys itself.
    Action->setShortcutContext(Qt::WindowShortcut);
    Window.addAction(Action);
    return Action;
  };
  Copy = Make(QStringLiteral("Copy picture"), QKeySequence(Qt::CTRL | Qt::Key_C));
  Save = Make(QStringLiteral("Save picture\u2026"), QKeySequence(Qt::CTRL | Qt::Key_S));
  Export = Make(QStringLiteral("Export sweep data\u2026"), QKeySequence(Qt::CTRL | Qt::Key_E));

  connect(Copy, &QAction::triggered, this, [this] {
    // Encoded beside the ticks; the clipboard gets PNG bytes, so that no paste asks the main
    // thread to convert.
    WithPicture([this](const QImage& image) {
      Beside(
          this, [image] { return EncodedPng(image); },
          [this](std::optional<QByteArray> Png) {
            if (Png) {
              auto* Data = new QMimeData;
              Data->setData(QStringLiteral("image/png"), *Png);
              QGuiApplication::clipboard()->setMimeData(Data);
            }
            Report(QString(), Png ? QString() : QStringLiteral("the picture could not be encoded"));
          });
    });
  });
  connect(Save, &QAction::triggered, this, [this] {
    WithPicture([this](const QImage& image) {
      AskAndWrite(PictureAsk, QStringLiteral("Save picture"), Folder(QStandardPaths::PicturesLocation),
                  QStringLiteral("png"), QStringLiteral("PNG images (*.png)"),
                  [image, Closing = Closing](const QString& path) { return WritePicture(image, path, Closing.get()); });
    });
  });
  connect(Export, &QAction::triggered, this, [this] {
    const Clock::time_point Start = Clock::now();
    SweepRows Rows;
    Frame([&Rows](const QImage&, const SweepRows& rows) { Rows = rows; });
    LastTake = Clock::now() - Start;
    AskAndWrite(DataAsk, QStringLiteral("Export sweep data"), Folder(QStandardPaths::DocumentsLocation),
                QStringLiteral("csv"), QStringLiteral("CSV files (*.csv)"),
                [Rows = std::move(Rows), Closing = Closing](const QString& path) {
                  return WriteSweepData(Rows, path, Closing.get());
                });
  });
}

Keeping::~Keeping() { Closing->store(true); }

void Keeping::WithPicture(const std::function<void(const QImage&)>& use, bool madeJustNow) {
  bool Seen = false;
  bool Copied = false;
  QSize Size;
  QImage::Format Format = QImage::Format_Invalid;
  // The copy is made while the picture is held still: the picture of one moment.
  Frame([&](const QImage& Now, const SweepRows&) {
    Seen = true;
    const bool Free = Kept.size() == Now.size() && Kept.format() == Now.format() && Kept.isDetached();
    if (!Free && !madeJustNow) {
      Size = Now.size();
      Format = Now.format();
      return;
    }
    // The window changed size while the buffer was made: this once, the buffer is made here.
    if (!Free) Kept = QImage(Now.size(), Now.format());
    const Clock::time_point Start = Clock::now();
    const qsizetype Line = std::min(Kept.bytesPerLine(), Now.bytesPerLine());
    for (int y = 0; y < Now.height(); ++y)
      std::memcpy(Kept.scanLine(y), Now.constScanLine(y), static_cast<std::size_t>(Line));
    Kept.setDevicePixelRatio(Now.devicePixelRatio());
    LastTake = Clock::now() - Start;
    Copied = true;
  });
  if (!Seen) return;
  if (!Copied) {
    // A new buffer of megabytes costs a page fault for every 4 kB where it is first written:
    // tens of milliseconds, made on another thread, and the picture taken when it arrives.
    Beside(
        this,
        [Size, Format] {
          QImage Fresh(Size, Format);
          Fresh.fill(0);
          return Fresh;
        },
        [this, use](QImage Fresh) {
          // Moved, so that the buffer's one reference is the kept one.
          Kept = std::move(Fresh);
          WithPicture(use, true);
        });
    return;
  }
  if (PictureTaken) PictureTaken(Kept);
  // The writer's reference keeps the buffer from the next copy until it is done with it.
  use(Kept);
}

void Keeping::ShowMenu(const QContextMenuEvent& event) {
  auto* Menu = new QMenu(&Window);
  Menu->setAttribute(Qt::WA_DeleteOnClose);
  Menu->addActions({Copy, Save, Export});
  // Shown without a loop of its own: the ticks go on, and nothing runs inside a handler.
  Menu->popup(event.globalPos());
}

void Keeping::AskAndWrite(Asking& ask, const QString& title, const QString& folder, const QString& extension,
                          const QString& filter, std::function<QString(const QString&)> write) {
  ask.Write = std::move(write);
  if (!ask.Dialog) {
    // Made once and kept: making a file dialog costs the main thread, and so the ticks, tens of
    // milliseconds; showing it again costs a few. It also keeps the folder the user chose.
    ask.Dialog = new QFileDialog(&Window, title, folder, filter);
    ask.Dialog->setAcceptMode(QFileDialog::AcceptSave);
    ask.Dialog->setDefaultSuffix(extension);
    connect(ask.Dialog, &QFileDialog::fileSelected, this, [this, &ask](const QString& path) {
      Beside(
          this, [write = ask.Write, path] { return write(path); },
          [this, path](const QString& failure) { Report(path, failure); });
    });
  }
  ask.Dialog->selectFile(ProposedName(QDateTime::currentDateTime(), extension));
  // Window-modal and without a loop of its own, as the menu.
  ask.Dialog->open();
}

void Keeping::Report(const QString& path, const QString& failure) {
  if (!failure.isEmpty()) {
    auto* Box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Quenlith"),
        path.isEmpty() ? QStringLiteral("The picture could not be copied: %1.").arg(failure)
                       : QStringLiteral("%1 could not be written: %2.").arg(QDir::toNativeSeparators(path), failure),
        QMessageBox::Ok, &Window);
    Box->setAttribute(Qt::WA_DeleteOnClose);
    Box->open();
  }
  if (Finished) Finished(path, failure);
}

}  // namespace quenlith
