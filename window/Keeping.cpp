#include "Keeping.h"

#include <png.h>
#include <zlib.h>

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

#include "Platform.h"
#include "Run.h"
#include "VectorPicture.h"

namespace quenlith {

namespace {

// `work` on the thread pool, then `then` with what it gave back on the main thread, unless
// `owner` is gone by then: only there can that be asked.
template <class Work, class Then>
void Beside(QObject* owner, Work work, Then then) {
  QThreadPool::globalInstance()->start([Owner = QPointer<QObject>(owner), work, then] {
    // Beside the ticks, never ahead of them: a drawing, an encoding or a file's text can wait.
    Sleeper::WorkInTheBackground();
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

constexpr char PictureFilters[] = "PNG images (*.png);;SVG images (*.svg);;PDF documents (*.pdf)";

constexpr char NotEncoded[] = "the picture could not be encoded";

// What drawing `sweep` again takes: the picture's size, ratio and lettering as they are now.
PictureReplay::Ask DrawingAgain(RecordedSweep sweep, const Simulation& sim, const RasterCanvas& canvas) {
  return {std::move(sweep), QSize(canvas.ClientWidth(), canvas.ClientHeight()), canvas.DevicePixelRatio(),
          canvas.Letters(), sim.DecimalSeparator};
}

// A picture kept as the type its name asks for, or where it names none (a pipe, a device), the
// type chosen in the dialog (`chosen`, its suffix): a PNG of `drawn`, the picture as the window
// drew it, where there is one, else the sweep drawn again from its record, as a PNG or as an SVG
// or PDF, lines as lines and text as text.
QString WritePictureAs(const QString& path, const QString& chosen, const std::optional<QImage>& drawn,
                       const PictureReplay::Ask& sweep, const std::atomic<bool>* stop) {
  std::optional<PictureType> Type = PictureTypeOf(QFile::encodeName(path).toStdString());
  if (!Type) Type = PictureTypeOf(QStringLiteral(".%1").arg(chosen).toStdString());
  if (!Type) Type = PictureType::Png;
  if (*Type == PictureType::Png && drawn) return WritePicture(*drawn, path, stop);
  const EncodedPicture Encoded = EncodeSweepPicture(sweep, *Type);
  if (Encoded.Bytes.isEmpty()) return Encoded.Failure;
  return QString::fromStdString(WriteBytes(Encoded.Bytes, QFile::encodeName(path).toStdString(), stop));
}

}  // namespace

std::optional<QByteArray> EncodedPng(const QImage& image) {
  // Written with libpng itself: every row unfiltered, runs of equal bytes packed at zlib's
  // fastest level. The picture is mostly flat fields of grey, which that packs almost as well as
  // the slowest settings (29 kB for a 1280 x 900 sweep, against 12 kB), in a fifth of the time
  // Qt's writer takes with its own.
  const QImage Rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
  if (Rgb.isNull()) return std::nullopt;
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
  if (!Info) {
    png_destroy_write_struct(&Png, nullptr);
    return std::nullopt;
  }
  // libpng reports a failure by a jump back here: what it wrote so far is dropped with it. The
  // buffer is reached only through a pointer that the jump leaves as it was.
  const auto Bytes = std::make_unique<QByteArray>();
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    return std::nullopt;
  }
  png_set_write_fn(
      Png, Bytes.get(),
      [](png_structp png, png_bytep data, png_size_t size) {
        static_cast<QByteArray*>(png_get_io_ptr(png))
            ->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
      },
      nullptr);
  png_set_IHDR(Png, Info, static_cast<png_uint_32>(Rgb.width()), static_cast<png_uint_32>(Rgb.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(Png, 0, PNG_FILTER_NONE);
  png_set_compression_level(Png, 1);
  png_set_compression_strategy(Png, Z_RLE);
  png_write_info(Png, Info);
  // Each pixel a 32-bit 0xffRRGGBB: in memory blue, green, red and a byte to drop.
  png_set_bgr(Png);
  png_set_filler(Png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < Rgb.height(); ++y) png_write_row(Png, Rgb.constScanLine(y));
  png_write_end(Png, Info);
  png_destroy_write_struct(&Png, &Info);
  return std::move(*Bytes);
}

QString WritePicture(const QImage& image, const QString& path, const std::atomic<bool>* stop) {
  // Encoded whole first: a writer that fails half-way through the image says nothing of why.
  const std::optional<QByteArray> Png = EncodedPng(image);
  if (!Png) return QString::fromLatin1(NotEncoded);
  return QString::fromStdString(WriteBytes(*Png, QFile::encodeName(path).toStdString(), stop));
}

std::string WriteBytes(const QByteArray& bytes, const std::string& path, const std::atomic<bool>* stop,
                       PartWatch* watch) {
  return WriteOut(
      path, [&bytes](const TextSink& sink) { return sink(std::string_view(bytes.constData(), bytes.size())); }, stop,
      watch);
}

QString WriteSweepData(const SweepRows& rows, const QString& path, const std::atomic<bool>* stop) {
  return QString::fromStdString(WriteOut(
      QFile::encodeName(path).toStdString(),
      [&rows](const TextSink& sink) { return sink(CsvHeader()) && WriteCsvRows(rows, sink); }, stop));
}

EncodedPicture EncodeSweepPicture(const PictureReplay::Ask& ask, PictureType type) {
  if (type != PictureType::Png)
    return EncodeVectorPicture(ask.Sweep, ask.Size, ask.Letters.Font, ask.DecimalSeparator, type);
  std::optional<QByteArray> Png = EncodedPng(PictureReplay::Picture(ask));
  if (!Png) return {QByteArray(), QString::fromLatin1(NotEncoded)};
  return {std::move(*Png), QString()};
}

RepeatingCommand CommandRepeating(const SweepRecord& record) {
  switch (record.Repeatable()) {
    case SweepRecord::Repeat::MovedThisSweep:
      return {QString(), QStringLiteral("a slider moved in this sweep")};
    case SweepRecord::Repeat::EarlierSweepsDiffer:
      return {QString(), QStringLiteral("an earlier sweep ran at other settings or another width, or was cut short")};
    case SweepRecord::Repeat::Possible:
      break;
  }
  return {QString::fromStdString(SettingsCommand(record.Positions(), record.Width(), std::max(record.Sweep(), 1))),
          QString()};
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
  CopyLast = Make(QStringLiteral("Copy last sweep's picture"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  SaveLast = Make(QStringLiteral("Save last sweep's picture\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  ExportLast = Make(QStringLiteral("Export last sweep's data\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
  Settings = Make(QStringLiteral("Copy settings as command line"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
  Figures = Make(QStringLiteral("Copy run figures"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
  // Until a sweep has ended there is no last whole sweep to take.
  for (QAction* Action : {CopyLast, SaveLast, ExportLast, Figures}) Action->setEnabled(false);

  connect(Copy, &QAction::triggered, this, [this] {
    // Encoded beside the ticks; the clipboard gets PNG bytes, so that no paste asks the main
    // thread to convert.
    WithPicture([this](const QImage& image) {
      Beside(
          this, [image] { return EncodedPng(image); }, [this](std::optional<QByteArray> Png) { PutOnClipboard(Png); });
    });
  });
  connect(Save, &QAction::triggered, this, [this] {
    // The record too, for a vector file: the sweep drawn again at the picture's size.
    std::optional<PictureReplay::Ask> Vector;
    Take([&Vector](const Simulation& sim, const RasterCanvas& canvas) {
      Vector = DrawingAgain(sim.Record.Recorded(), sim, canvas);
    });
    if (!Vector) return;
    WithPicture([this, Vector = std::move(*Vector)](const QImage& image) {
      AskAndWrite(PictureAsk, QStringLiteral("Save picture"), Folder(QStandardPaths::PicturesLocation),
                  QStringLiteral("png"), QString::fromLatin1(PictureFilters),
                  [image, Vector, Closing = Closing](const QString& path, const QString& chosen) {
                    return WritePictureAs(path, chosen, image, Vector, Closing.get());
                  });
    });
  });
  connect(Export, &QAction::triggered, this, [this] {
    SweepRows Rows;
    Take([&Rows](const Simulation& sim, const RasterCanvas&) { Rows = sim.Record.Taken(); });
    AskAndWrite(DataAsk, QStringLiteral("Export sweep data"), Folder(QStandardPaths::DocumentsLocation),
                QStringLiteral("csv"), QStringLiteral("CSV files (*.csv)"),
                [Rows = std::move(Rows), Closing = Closing](const QString& path, const QString&) {
                  return WriteSweepData(Rows, path, Closing.get());
                });
  });

  // The last whole sweep: only its record is taken between two ticks; its picture is drawn
  // again beside them.
  connect(CopyLast, &QAction::triggered, this, [this] {
    std::optional<PictureReplay::Ask> Ask = LastSweepAsk();
    if (!Ask) return;
    Beside(
        this, [Ask = std::move(*Ask)] { return EncodedPng(PictureReplay::Picture(Ask)); },
        [this](std::optional<QByteArray> Png) { PutOnClipboard(Png); });
  });
  connect(SaveLast, &QAction::triggered, this, [this] {
    std::optional<PictureReplay::Ask> Ask = LastSweepAsk();
    if (!Ask) return;
    AskAndWrite(PictureAsk, QStringLiteral("Save last sweep's picture"), Folder(QStandardPaths::PicturesLocation),
                QStringLiteral("png"), QString::fromLatin1(PictureFilters),
                [Ask = std::move(*Ask), Closing = Closing](const QString& path, const QString& chosen) {
                  return WritePictureAs(path, chosen, std::nullopt, Ask, Closing.get());
                });
  });
  connect(ExportLast, &QAction::triggered, this, [this] {
    SweepRows Rows;
    Take([&Rows](const Simulation& sim, const RasterCanvas&) { Rows = sim.Record.LastWhole().Rows; });
    if (Rows.size() == 0) return;
    AskAndWrite(DataAsk, QStringLiteral("Export last sweep's data"), Folder(QStandardPaths::DocumentsLocation),
                QStringLiteral("csv"), QStringLiteral("CSV files (*.csv)"),
                [Rows = std::move(Rows), Closing = Closing](const QString& path, const QString&) {
                  return WriteSweepData(Rows, path, Closing.get());
                });
  });
  connect(Settings, &QAction::triggered, this, [this] {
    RepeatingCommand Command;
    Take([&Command](const Simulation& sim, const RasterCanvas&) { Command = CommandRepeating(sim.Record); });
    if (!Command.WhyNot.isEmpty()) {
      Tell(QStringLiteral("No command line repeats the sweep in progress: %1.").arg(Command.WhyNot));
      if (Finished) Finished(QString(), Command.WhyNot);
      return;
    }
    if (!Command.Command.isEmpty()) PutOnClipboard(Command.Command);
  });
  connect(Figures, &QAction::triggered, this, [this] {
    std::optional<RecordedSweep> Last;
    Take([&Last](const Simulation& sim, const RasterCanvas&) {
      if (sim.Record.LastWhole().Rows.size() > 0) Last = sim.Record.LastWhole();
    });
    if (!Last) return;
    // A sweep's rows are read through once: beside the ticks, like any other result.
    Beside(
        this,
        [Last = std::move(*Last)] {
          std::string Text = SummaryHeader();
          AppendSummaryLine(Text, Last);
          return QString::fromStdString(Text);
        },
        [this](const QString& text) { PutOnClipboard(text); });
  });
}

void Keeping::SweepEnded() {
  for (QAction* Action : {CopyLast, SaveLast, ExportLast, Figures}) Action->setEnabled(true);
}

void Keeping::Take(const FrameUse& use) {
  const Clock::time_point Start = Clock::now();
  Frame(use);
  LastTake = Clock::now() - Start;
}

std::optional<PictureReplay::Ask> Keeping::LastSweepAsk() {
  std::optional<PictureReplay::Ask> Ask;
  Take([&Ask](const Simulation& sim, const RasterCanvas& canvas) {
    if (sim.Record.LastWhole().Rows.size() == 0) return;
    Ask = DrawingAgain(sim.Record.LastWhole(), sim, canvas);
  });
  return Ask;
}

void Keeping::PutOnClipboard(const std::optional<QByteArray>& png) {
  if (png) {
    auto* Data = new QMimeData;
    Data->setData(QStringLiteral("image/png"), *png);
    QGuiApplication::clipboard()->setMimeData(Data);
  }
  Report(QString(), png ? QString() : QString::fromLatin1(NotEncoded));
}

void Keeping::PutOnClipboard(const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  Report(QString(), QString());
}

void Keeping::ShowSettingsState() {
  RepeatingCommand Command;
  Take([&Command](const Simulation& sim, const RasterCanvas&) { Command = CommandRepeating(sim.Record); });
  Settings->setText(Command.WhyNot.isEmpty()
                        ? QStringLiteral("Copy settings as command line")
                        : QStringLiteral("Copy settings as command line (%1)").arg(Command.WhyNot));
  Settings->setEnabled(Command.WhyNot.isEmpty());
}

Keeping::~Keeping() { Closing->store(true); }

void Keeping::WithPicture(const std::function<void(const QImage&)>& use, bool madeJustNow) {
  bool Seen = false;
  bool Copied = false;
  QSize Size;
  QImage::Format Format = QImage::Format_Invalid;
  // The copy is made while the picture is held still: the picture of one moment.
  Frame([&](const Simulation&, const RasterCanvas& canvas) {
    const QImage& Now = canvas.Picture();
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
  ShowSettingsState();
  Menu->addActions({Copy, Save, Export});
  Menu->addSeparator();
  Menu->addActions({CopyLast, SaveLast, ExportLast, Figures});
  Menu->addSeparator();
  Menu->addAction(Settings);
  // Back as a key: the key says why it cannot when it cannot.
  connect(Menu, &QMenu::aboutToHide, this, [this] {
    Settings->setText(QStringLiteral("Copy settings as command line"));
    Settings->setEnabled(true);
  });
  // Shown without a loop of its own: the ticks go on, and nothing runs inside a handler.
  Menu->popup(event.globalPos());
}

void Keeping::AskAndWrite(Asking& ask, const QString& title, const QString& folder, const QString& extension,
                          const QString& filter, std::function<QString(const QString&, const QString&)> write) {
  ask.Write = std::move(write);
  if (ask.Dialog) ask.Dialog->setWindowTitle(title);
  if (!ask.Dialog) {
    // Made once and kept: making a file dialog costs the main thread, and so the ticks, tens of
    // milliseconds; showing it again costs a few. It also keeps the folder the user chose.
    ask.Dialog = new QFileDialog(&Window, title, folder, filter);
    ask.Dialog->setAcceptMode(QFileDialog::AcceptSave);
    ask.Dialog->setDefaultSuffix(extension);
    // A name typed without a suffix takes the type chosen in the dialog.
    connect(ask.Dialog, &QFileDialog::filterSelected, this, [&ask](const QString& filter) {
      const qsizetype From = filter.indexOf(QStringLiteral("*.")), To = filter.indexOf(QLatin1Char(')'), From);
      if (From >= 0 && To > From) ask.Dialog->setDefaultSuffix(filter.mid(From + 2, To - From - 2));
    });
    connect(ask.Dialog, &QFileDialog::fileSelected, this, [this, &ask](const QString& path) {
      Beside(
          this, [write = ask.Write, path, chosen = ask.Dialog->defaultSuffix()] { return write(path, chosen); },
          [this, path](const QString& failure) { Report(path, failure); });
    });
  }
  ask.Dialog->selectFile(ProposedName(QDateTime::currentDateTime(), ask.Dialog->defaultSuffix()));
  // Window-modal and without a loop of its own, as the menu.
  ask.Dialog->open();
}

void Keeping::Tell(const QString& text) {
  auto* Box = new QMessageBox(QMessageBox::Information, QStringLiteral("Quenlith"), text, QMessageBox::Ok, &Window);
  Box->setAttribute(Qt::WA_DeleteOnClose);
  Box->open();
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
